-- Run by Ardour's Lua session tool for bench/ardour-cpu.sh: arg[1] is the folder
-- of a new session "cpu" with a stereo track through the plug-in, on the Dummy
-- backend playing a sine.
local folder = arg[1]

ARDOUR.config ():set_hide_dummy_backend (false)
local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
assert (not backend:isnil (), "no dummy backend")
backend:set_device_name ("Sine Wave")
backend:set_sample_rate (48000)
assert (AudioEngine:start (false) == 0, "engine did not start")

local session = create_session (folder, "cpu", 48000)
assert (session, "no session")
local track = session:new_audio_track (2, 2, nil, 1, "KOL-VEX", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
track:monitoring_control ():set_value (ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)

local proc = ARDOUR.LuaAPI.new_plugin (session, "KOL-VEX", ARDOUR.PluginType.VST3, "")
assert (not proc:isnil (), "no plug-in")
assert (track:add_processor_by_index (proc, 0, nil, true) == 0, "the plug-in was not added")

session:save_state ("", false, false, false)
close_session ()
