// CUserVarDef: the definition of a user (computed) variable of a server configuration, as the
// server configuration dialogs hold it: its type, name, function text with the variables the
// function reads, info string and log flag. The meaning of the type and of the other fields is
// the server configuration's; a new definition is of type 0 and not logged.
#pragma once

#include <string>
#include <vector>

class CUserVarDef {
  public:
    CUserVarDef() = default;
    int GetType() const { return m_type; }

    int m_type = 0;
    std::string m_name;
    std::string m_function;
    std::vector<std::string> m_functionVars;
    std::string m_info;
    int m_log = 0;
};
