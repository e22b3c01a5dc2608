// The destination names of the file page, one for each scenario (a
// database, a script). A name the user typed, or one a profile or the last
// run stored, is the user's and stays until the user changes it; otherwise
// the page shows a proposal made from the dump's name, and a new dump
// replaces only such a proposal.
#pragma once

#include <string>

class destination_names {
 public:
  // The proposal for a dump: its name for a database, its folder and name
  // with ".sql" for a script; empty without a dump.
  static std::wstring proposal(const std::wstring& source, bool direct);
  // A script name with ".sql" added when it has no extension; a database
  // name as it is.
  static std::wstring with_extension(const std::wstring& name, bool direct);

  // The job's names when the page is shown. Names other than those the
  // page stored last (a profile loaded, the settings of the last run) are
  // the user's for the job's scenario, and the other scenario's name is
  // forgotten.
  void take_job(const std::wstring& source, const std::wstring& dest, bool direct);
  // The edit's text as the user left it, for the scenario it shows.
  void edited(const std::wstring& text);
  // What the edit shows for the scenario: the user's name, else the
  // proposal for the source.
  std::wstring shown(bool direct, const std::wstring& source);
  // Whether the name of the scenario shown is the user's.
  bool typed() const { return m_names[m_direct].typed; }
  // The names the page put into the job.
  void stored(const std::wstring& source, const std::wstring& dest);

 private:
  struct name {
    std::wstring text;
    bool typed = false;
  };
  name m_names[2];  // [0] a script, [1] a database
  bool m_direct = false;
  std::wstring m_proposal;  // the proposal last shown
  bool m_taken = false;
  std::wstring m_source;
  std::wstring m_dest;
};
