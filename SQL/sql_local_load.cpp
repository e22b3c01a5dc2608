#include "SQL/sql_local_load.h"

#include <errmsg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "TK/tk_exception.h"
#include "TK/tk_thread.h"

namespace {

// What the server reads as its file while a load runs.
struct offered_text {
  const std::string* text = nullptr;
  size_t offset = 0;
};

int open_text(void** handle, const char* /*file name*/, void* offered) {
  *handle = offered;
  if (offered == nullptr) return 1;
  static_cast<offered_text*>(offered)->offset = 0;
  return 0;
}

int read_text(void* handle, char* buffer, unsigned int size) {
  auto* offered = static_cast<offered_text*>(handle);
  const size_t count = std::min<size_t>(size, offered->text->size() - offered->offset);
  std::memcpy(buffer, offered->text->data() + offered->offset, count);
  offered->offset += count;
  return static_cast<int>(count);
}

void close_text(void* /*handle*/) {}

int refusal(void* /*handle*/, char* message, unsigned int size) {
  std::snprintf(message, size, "%s", "No local file is offered");
  return CR_UNKNOWN_ERROR;
}

void offer(MYSQL* connection, offered_text* offered) {
  mysql_set_local_infile_handler(connection, open_text, read_text, close_text, refusal, offered);
}

}  // namespace

void sql_offer_no_local_files(MYSQL* connection) {
  const unsigned int allow = 1;
  mysql_options(connection, MYSQL_OPT_LOCAL_INFILE, &allow);
  offer(connection, nullptr);
}

class sql_local_load::job : public tk_thread_functor {
 public:
  job(MYSQL* connection, const std::string& first, std::string statement, std::string text)
      : m_connection(connection),
        m_first(first),
        m_statement(std::move(statement)),
        m_text(std::move(text)) {
    offered.text = &m_text;
  }

  void run() override {
    m_answer.accepted =
        (m_first.empty() || mysql_real_query(m_connection, m_first.data(), m_first.size()) == 0) &&
        mysql_real_query(m_connection, m_statement.data(), m_statement.size()) == 0;
    if (!m_answer.accepted) return;
    m_answer.rows = mysql_affected_rows(m_connection);
    m_answer.warnings = mysql_warning_count(m_connection);
  }

  offered_text offered;
  answer m_answer;

 private:
  MYSQL* m_connection;
  const std::string m_first;
  const std::string m_statement;
  const std::string m_text;
};

namespace {

// The thread of one load; the load owns its job.
class load_thread : public tk_thread {
 public:
  explicit load_thread(tk_thread_functor* job) : m_job(job) {}
  tk_thread_functor* create_functor() override { return m_job; }

 private:
  tk_thread_functor* m_job;
};

}  // namespace

sql_local_load::sql_local_load(MYSQL* connection) : m_connection(connection) {}

sql_local_load::~sql_local_load() {
  m_thread.reset();
  offer(m_connection, nullptr);
}

void sql_local_load::start(const std::string& first, std::string statement, std::string text,
                           bool overlap) {
  m_job = std::make_unique<job>(m_connection, first, std::move(statement), std::move(text));
  offer(m_connection, &m_job->offered);
  if (!overlap) {
    m_job->run();
    return;
  }
  m_thread = std::make_unique<load_thread>(m_job.get());
  try {
    m_thread->start();
  } catch (const tk_exception&) {
    // Without a worker the load runs here; only the overlap is lost.
    m_thread.reset();
    m_job->run();
  }
}

sql_local_load::answer sql_local_load::finish() {
  m_thread.reset();  // waits for the statement's end
  offer(m_connection, nullptr);
  const answer result = m_job != nullptr ? m_job->m_answer : answer();
  m_job.reset();
  return result;
}
