// The dump-opening step of a conversion job: the reader, and the dump once
// it is opened.
//
// The job holds one; the reading page of the wizard and the console agent
// reach it as a singleton.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "TK/error_handler.h"
#include "TK/front_end_services.h"
#include "TK/tk_exception.h"
#include "TK/tk_log.h"
#include "TK/tk_process_exit.h"
#include "TK/tk_singleton.h"
#include "TK/tk_unicode.h"
#include "TK/wizard_shell.h"
#include "oracle_dump/ora_dump_file.h"
#include "oracle_dump/ora_dump_reader.h"
#include "platform/path_text.h"

template <typename Job>
class ora_dump_opener_t : public tk_singleton<ora_dump_opener_t<Job>> {
 public:
  ora_dump_opener_t() { tk_log_message(tk_log_trace, "ora_dump_opener_t::ctor"); }
  ~ora_dump_opener_t() override = default;

  // Reads the job's dump; a new read first deletes the previous dump. A
  // tk_exception is reported and ends the process (tk_process_exit); any
  // other failure, and a reading the reader reported as failed, leaves no
  // dump, so the run that follows fails before touching its destination.
  void operator()() {
    const std::wstring path = tk_singleton<Job>::instance().src;
    const std::wstring line = L"Reading file '" + path + L"'";
    tk_log_message(tk_log_user, "%s", tk_ucs2_to_utf8(line).c_str());
    front_end_services* services = tk_front_end();
    if (services != nullptr) {
      services->set_timer(200);
      services->notice_reading(path);
    }
    tk_write_wizard_log(line + L"\r\n");
    dump.reset();
    try {
      dump = open_with ? open_with(reader, path)
                       : reader.open(std::filesystem::path(platform::path_to_bytes(path)));
      // The reader reports what it cannot read and may still hand back a
      // dump; a failed reading leaves none.
      if (dump && reader.get_progress() == -1) dump.reset();
    } catch (const tk_exception& failure) {
      if (error_handler* handler = tk_singleton<error_handler>::get_if())
        handler->handle(failure, true);
      throw tk_process_exit{};
    } catch (const std::exception& failure) {
      dump.reset();
      reader.mark_failed();
      tk_log_message(tk_log_user, "%s", failure.what());
      if (services != nullptr) services->error(failure.what());
    }
  }

  // How the reader is asked to open the dump; tests replace it.
  std::function<std::unique_ptr<ora_dump_file>(ora_dump_reader&, const std::wstring&)> open_with;
  // The reader outlives the dump it opened (members end in reverse order).
  ora_dump_reader reader;
  std::unique_ptr<ora_dump_file> dump;  // the opened dump; null until opened
};
