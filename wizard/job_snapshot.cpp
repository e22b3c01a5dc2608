// Keeping and putting back the settings a profile load may change.
#include "wizard/job_snapshot.h"

#include "GUI2/failure_text.h"
#include "TK/tk_log.h"
#include "TK/tk_logger.h"
#include "TK/tk_unicode.h"

// Copies the settings by value, so later changes to the job do not reach the snapshot. A setting
// added here also needs its line in restore(), or a refused profile would leave it changed.
job_snapshot::job_snapshot(const wrenfeld_convertor& job)
    : m_mode(job.mode),
      m_selected_tables(job.selected_tables),
      m_profile_tables(job.profile_tables),
      m_selected_views(job.selected_views),
      m_available_queries(job.available_queries),
      m_tab_def(job.tab_def),
      m_skip_idx(job.skip_idx),
      m_src(job.src),
      m_dest(job.dest),
      m_log_file(job.log_file),
      m_options(job.options),
      m_host(job.host),
      m_user(job.user),
      m_password(job.password),
      m_port(job.port),
      m_direct(job.direct),
      m_case_sensitive(job.case_sensitive),
      m_use_schema(job.use_schema),
      m_num2bigint(job.num2bigint),
      m_charset(job.engine.charset),
      m_storage_engine(job.engine.storage_engine) {
  // The table edits are kept as profile lines rather than as a copied member; restore() reads them
  // back through the matching load().
  job.sql_db_mutator::store(m_type_mappings);
  // With no logger in existence the name stays empty and the switch false.
  if (const tk_logger* logger = tk_singleton<tk_logger>::get_if()) {
    m_log_name = logger->get_file_name();
    m_log_enabled = logger->is_enabled();
  }
}

// Changes only the job and the logger, not the snapshot, so the same snapshot can be put back more
// than once.
void job_snapshot::restore(wrenfeld_convertor& job) const {
  job.mode = m_mode;
  job.selected_tables = m_selected_tables;
  job.profile_tables = m_profile_tables;
  job.selected_views = m_selected_views;
  job.available_queries = m_available_queries;
  job.tab_def = m_tab_def;
  job.skip_idx = m_skip_idx;
  job.src = m_src;
  job.dest = m_dest;
  job.log_file = m_log_file;
  job.options = m_options;
  job.host = m_host;
  job.user = m_user;
  job.password = m_password;
  job.port = m_port;
  job.direct = m_direct;
  job.case_sensitive = m_case_sensitive;
  job.use_schema = m_use_schema;
  // The reader is told separately, as assigning use_schema does not reach it; without this call it
  // could go on naming tables the way the refused profile asked.
  job.opener.reader.set_keep_owner(m_use_schema);
  job.num2bigint = m_num2bigint;
  job.engine.charset = m_charset;
  job.engine.storage_engine = m_storage_engine;
  // Loading replaces every edit by the kept lines; the profile is read
  // through a copy, since reading a missing section adds it.
  udb_profile edits = m_type_mappings;
  // A failure here is logged and the edits are reset, and the function goes on, so the trace log
  // below is still put back.
  if (!job.sql_db_mutator::load(edits)) {
    tk_log_message(tk_log_user, "The table edits could not be put back");
    job.sql_db_mutator::reset();
  }
  // An accepted log file of the profile switched the trace log to it.
  if (tk_logger* logger = tk_singleton<tk_logger>::get_if()) {
    // Name and switch go back as a pair, since a profile may have changed either.
    logger->set_file_name(m_log_name.c_str());
    logger->set_enabled(m_log_enabled);
  }
}

// The subject is judged from the wording of the refusal: "Logfile" at its very start, or "log
// file" anywhere, both case-sensitive. "Logfile is locked" would name the log file, "Unknown
// section" the profile. Rewording such a refusal can therefore change which file the user is told
// about.
std::string profile_refusal_text(const std::string& refusal, const std::wstring& profile,
                                 const std::string& log_file) {
  const bool log_refused =
      refusal.rfind("Logfile", 0) == 0 || refusal.find("log file") != std::string::npos;
  const std::string subject = log_refused ? log_file : tk_ucs2_to_ansi(profile);
  return with_subject("'" + subject + "'", refusal);
}
