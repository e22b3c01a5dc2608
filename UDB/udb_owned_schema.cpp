// Column lists that own their definitions.
#include "UDB/udb_owned_schema.h"

#include <utility>

udb_owned_schema::udb_owned_schema(const udb_schema& source) : m_schema(source) {
  m_definitions.reserve(source.size());
  for (t_ftd*& column : m_schema) {
    m_definitions.push_back(column != nullptr ? std::make_unique<t_ftd>(*column)
                                              : std::make_unique<t_ftd>());
    column = m_definitions.back().get();
  }
}

udb_owned_schema::udb_owned_schema(udb_owned_schema&& that) noexcept
    : m_definitions(std::move(that.m_definitions)), m_schema(std::move(that.m_schema)) {}

udb_owned_schema& udb_owned_schema::operator=(udb_owned_schema&& that) noexcept {
  if (this != &that) {
    m_schema = std::move(that.m_schema);
    m_definitions = std::move(that.m_definitions);
  }
  return *this;
}

void udb_owned_schema::push_back(std::unique_ptr<t_ftd> definition) {
  m_schema.push_back(definition.get());
  m_definitions.push_back(std::move(definition));
}
