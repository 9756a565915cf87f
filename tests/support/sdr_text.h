// Reads clear-text structured data records back (ISO/IEC 8632-4): strings
// with doubled delimiters, members of a data type, a count and their
// elements, records nested inside strings. Used to check that what the
// library writes can be parsed into the values it was given.
#pragma once

#include <string>

#include "cgmwriter.h"

namespace cgmtest {

// A canonical text of members, the same whether built from the caller's
// SdrMember records or parsed back from clear text: each member as
// "type:count(elements)", elements separated by commas, a nested record as
// "{...}", a string as <text>.
std::string DescribeMembers(const SdrMember *members, int count);

// Parses one clear-text string token at `pos` (blanks and line feeds before
// it are skipped): the text between its delimiters with each doubled
// delimiter made single. Returns false when there is no well-formed string.
bool ReadQuoted(const std::string &in, size_t &pos, std::string &text);

// Parses the text of a record (the content of its string) into the
// canonical form above; false, with `error` set, when it does not parse.
bool ParseRecord(const std::string &text, std::string &canonical, std::string &error);

// Parses a whole APSATTR line: the keyword, the attribute type string and
// the record string, then ";" and a line feed.
bool ParseStructureAttribute(const std::string &line, std::string &type, std::string &canonical,
                             std::string &error);

}  // namespace cgmtest
