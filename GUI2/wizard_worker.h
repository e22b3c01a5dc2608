// The body of a wizard worker's thread.
//
// What escapes a worker's work is taken here, before the thread's own
// catch-all would log it as an unknown error: a tk_exception goes to the
// error handler (with no stop: the work has already ended), and an exit
// request (after an internal error) ends the wizard as failed, so that the
// program tears down and exits with 255. An Abort that escapes has already
// been answered by the user and ends the work quietly.
#pragma once

#include <functional>

class tk_exception;

void run_wizard_work(const std::function<void()>& work);

// Reports a failure through the error handler, with no stop; an exit
// request the handler answers with ends the wizard as failed.
void report_wizard_failure(const tk_exception& failure);
