// The concrete destination calls of a conversion run.
//
// The run sees both ends through udb_database and udb_recordset; only three
// steps need a concrete class: the engine that opens, creates and drops a
// live database, the creation of a script file, and the checked close of
// that script at a normal end. They sit behind this interface so that tests
// can run the whole conversion over in-memory fakes.
#pragma once

#include <memory>
#include <string>

class sql_engine;
class udb_database;
class udb_engine;
struct dump_options;

class conversion_links {
 public:
  virtual ~conversion_links() = default;

  // The engine of a live destination.
  virtual udb_engine& live_engine() = 0;
  // Creates the script file and writes its head; kind 1 when it cannot.
  virtual std::unique_ptr<udb_database> create_script(const std::wstring& path,
                                                      const dump_options& options) = 0;
  // Writes the script's closing text and closes it; kind 1 "Cannot write
  // script file '<path>'" when anything could not be written.
  virtual void close_script(udb_database& script) = 0;
  // Ends the script of a run that stopped early, its last line a comment
  // with the note; kind 1 when it cannot be written. By default as
  // close_script.
  virtual void close_stopped_script(udb_database& script, const std::string& note) {
    (void)note;
    close_script(script);
  }
};

// The links of a real run: the job's MySQL engine and script files.
class engine_links : public conversion_links {
 public:
  explicit engine_links(sql_engine& engine) : m_engine(engine) {}

  udb_engine& live_engine() override;
  std::unique_ptr<udb_database> create_script(const std::wstring& path,
                                              const dump_options& options) override;
  void close_script(udb_database& script) override;
  void close_stopped_script(udb_database& script, const std::string& note) override;

 protected:
  sql_engine& m_engine;
};
