// A text loaded by LOAD DATA LOCAL INFILE straight from memory.
//
// The statement runs on a worker thread, so that the caller builds the next
// text while the server loads this one. The connection serves no file of
// the disk: sql_offer_no_local_files gives it a handler that refuses every
// request, and a load offers its own text only while it runs.
#pragma once

#include <mysql.h>

#include <cstdint>
#include <memory>
#include <string>

class tk_thread;

// Lets the connection answer LOAD DATA LOCAL, with no file to offer: a
// server asking for one outside a load gets a refusal. Before connecting.
void sql_offer_no_local_files(MYSQL* connection);

class sql_local_load {
 public:
  explicit sql_local_load(MYSQL* connection);
  // Waits for a load still running.
  ~sql_local_load();
  sql_local_load(const sql_local_load&) = delete;
  sql_local_load& operator=(const sql_local_load&) = delete;

  // Sends the LOAD DATA LOCAL statement, after the first statement when
  // one is given; the server reads the text as the file. Nothing else may
  // use the connection until finish. A refused first statement is the
  // answer. A caller that has nothing to build meanwhile, and would wait
  // for the answer at once, runs it here (overlap false): a thread started
  // for it would only cost its start.
  void start(const std::string& first, std::string statement, std::string text,
             bool overlap = true);

  struct answer {
    bool accepted = false;  // else the server's error is on the connection
    uint64_t rows = 0;      // stored
    unsigned warnings = 0;  // each a row the server changed or skipped
  };
  // Waits for the server's answer.
  answer finish();

 private:
  class job;
  MYSQL* m_connection;
  std::unique_ptr<job> m_job;
  std::unique_ptr<tk_thread> m_thread;
};
