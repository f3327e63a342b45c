/*
 * Turns stop signals into a flag that the program polls with ThrowIfStopped, which raises an
 * ordinary exception outside the handler.
 */
#include "platform/stop_signals.h"

#include <csignal>

#include "platform/message.h"

namespace tavok {

namespace {

// A handler may interrupt code anywhere, so it does no more than store the number in this type,
// which is written in one piece. 0 means no signal.
volatile std::sig_atomic_t PendingStop = 0;

extern "C" void NoteStopSignal(int signal) { PendingStop = signal; }

std::string SignalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls keep an interrupted write from passing for a failed one.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void ThrowIfStopped() {
    // The flag is not cleared, so later calls throw as well.
    if (int signal = PendingStop) throw Message(StoppedText(signal));
}

std::string StoppedText(int signal) { return "Stopped by " + SignalName(signal) + ": no file was replaced"; }

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace tavok
