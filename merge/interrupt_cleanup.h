// Keeping a half-written destination from outliving the process.
//
// A merge of large parts runs long enough to be interrupted. The signals
// that end a console program (Ctrl-C, a closed terminal, kill) remove the
// file that the run is writing (the destination under its temporary name)
// before the process ends by the same signal. A file-size limit and a closed standard output do not kill the
// process: they become failed writes, which the merge reports and cleans
// up (a lost progress line is no reason to stop).
#pragma once

#include <signal.h>

#include <csignal>
#include <string>

// Installs the signal dispositions above; once, at the start of main.
void install_interrupt_cleanup();

// The file that a signal removes: the one path being written, or none.
// `path` must stay unchanged and alive until the next call.
void watch_destination(const std::string* path);
void unwatch_destination();

// Removes the watched file, if any, as the signal handlers do: safe inside
// a signal handler, so it allocates nothing and takes no lock.
void remove_watched_destination();

// Holds the ending signals back while it lives, so that a file is created
// and watched, or removed and unwatched, as one step: a signal between the
// two would leave the file behind or remove a name that is no longer ours.
// A signal that arrives meanwhile is handled when it ends.
class interrupts_deferred {
 public:
  interrupts_deferred();
  ~interrupts_deferred();
  interrupts_deferred(const interrupts_deferred&) = delete;
  interrupts_deferred& operator=(const interrupts_deferred&) = delete;

 private:
  sigset_t m_previous;
};
