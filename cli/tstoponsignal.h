#pragma once

#include "twzstopsignals.h"

// Lets a stop signal stop a job (anything with Stop()), for as long as this
// lives. A signal that came before counts as well.
template <class TJob> class TStopOnSignal : public TwzStopSignals::TwzStoppable
{
public:
    explicit TStopOnSignal(TJob &Job) : FJob(Job)
    {
        TwzStopSignals::SetStoppable(this);
        if (TwzStopSignals::Received())
            FJob.Stop();
    }
    ~TStopOnSignal() { TwzStopSignals::SetStoppable(nullptr); }
    TStopOnSignal(const TStopOnSignal &) = delete;
    TStopOnSignal &operator=(const TStopOnSignal &) = delete;

    void Stop() override { FJob.Stop(); }

private:
    TJob &FJob;
};
