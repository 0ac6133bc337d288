/*
 * Holds one raw pointer per parameter value, in ParamId's order but without anoise, which nothing
 * reads; every pointer must be set, and its target must outlive this struct, before anything reads
 * through it.
 */
#pragma once

#include <atomic>

// The parameters' values by id, cached so the audio thread reads them without string lookups.
struct ParameterValues
{
    std::atomic<float>* pattern;
    std::atomic<float>* mix;
    std::atomic<float>* patsync;
    // trigger, sync, patsync, algo, grid and seqstep hold Choice indices as floats, compared after
    // a cast to int.
    std::atomic<float>* trigger;
    std::atomic<float>* sync;
    std::atomic<float>* rate;
    std::atomic<float>* phase;
    std::atomic<float>* min;
    std::atomic<float>* max;
    std::atomic<float>* smooth;
    std::atomic<float>* attack;
    std::atomic<float>* release;
    std::atomic<float>* tension;
    std::atomic<float>* tensionatk;
    std::atomic<float>* tensionrel;
    std::atomic<float>* snap;
    std::atomic<float>* grid;
    std::atomic<float>* seqstep;
    std::atomic<float>* algo;
    std::atomic<float>* threshold;
    std::atomic<float>* sense;
    std::atomic<float>* lowcut;
    std::atomic<float>* highcut;
    std::atomic<float>* offset;
};
