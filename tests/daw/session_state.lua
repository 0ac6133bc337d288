-- Run by Ardour's Lua session tool, headless on the dummy audio backend:
--   save <folder>: a new session with a stereo track through the plug-in, two
--                  seconds of audio played through it with non-default
--                  parameters and a chosen pattern, then saved;
--   check <folder>: the saved session reopened, its values compared.
-- Every result line starts with "RESULT"; the shell driver judges them.

local phase, folder = arg[1], arg[2]
local name = "kolvex"

-- Normalised values, as the host sees them: pattern 5 of 12, mix 0.5,
-- min 0.2, sync "1/4" (3 of 17 steps), tension 0.5.
local expected = {
    ["Pattern"] = 4 / 11,
    ["Mix"] = 0.5,
    ["Min"] = 0.2,
    ["Sync"] = 3 / 17,
    ["Tension"] = 0.75,
}

local function start_engine ()
    ARDOUR.config ():set_hide_dummy_backend (false)
    local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
    assert (not backend:isnil (), "no dummy backend")
    backend:set_device_name ("Sine Wave")   -- the capture ports play a sine
    backend:set_sample_rate (48000)
    assert (AudioEngine:start (false) == 0, "engine did not start")
end

-- The plug-in's control inputs by label, as ARDOUR.LuaAPI numbers them.
local function controls (proc)
    local plugin = proc:to_insert ():plugin (0)
    local found, n = {}, 0
    for j = 0, plugin:parameter_count () - 1 do
        if plugin:parameter_is_control (j) then
            if plugin:parameter_is_input (j) then
                found[plugin:parameter_label (j)] = n
            end
            n = n + 1
        end
    end
    return found
end

local function result (ok, what)
    print (string.format ("RESULT %s %s", ok and "ok" or "FAIL", what))
end

start_engine ()

if phase == "save" then
    local session = create_session (folder, name, 48000)
    assert (session, "no session")

    local track = session:new_audio_track (2, 2, nil, 1, "KOL-VEX", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
    track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)

    local proc = ARDOUR.LuaAPI.new_plugin (session, "KOL-VEX", ARDOUR.PluginType.VST3, "")
    result (not proc:isnil (), "plug-in found")
    if proc:isnil () then return end
    result (track:add_processor_by_index (proc, 0, nil, true) == 0, "plug-in added")

    local ids = controls (proc)
    for label, value in pairs (expected) do
        result (ids[label] ~= nil and ARDOUR.LuaAPI.set_processor_param (proc, ids[label], value), "set " .. label)
    end

    session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep (2000000)
    local level = track:peak_meter ():meter_level (0, ARDOUR.MeterType.MeterPeak)
    session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
    ARDOUR.LuaAPI.usleep (200000)

    result (session:transport_sample () >= 48000, "played " .. session:transport_sample () .. " samples")
    result (level > -60, string.format ("output peak %.1f dBFS", level))

    session:save_state ("", false, false, false)
    close_session ()
elseif phase == "check" then
    local session = load_session (folder, name)
    assert (session, "session did not load")

    local track = session:route_by_name ("KOL-VEX")
    local proc = track:nth_plugin (0)
    result (not proc:isnil (), "plug-in restored")
    if proc:isnil () then return end

    local ids = controls (proc)
    for label, value in pairs (expected) do
        local restored = ARDOUR.LuaAPI.get_processor_param (proc, ids[label], true)
        result (math.abs (restored - value) < 1e-4, string.format ("%s restored as %.6f (saved %.6f)", label, restored, value))
    end

    close_session ()
end
