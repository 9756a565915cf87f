// `cgm convert`: every element read is written again through the library's
// own writer (cgmwriter.h), in the other encoding.
#pragma once

#include <cstdio>
#include <string>

#include "cgmreader.h"

namespace cgmtool {

// Writes every element `reader` reads as a metafile of `encoding` on `out`,
// through the writer, which must be initialised; `name` names the input in
// `errors`. Returns as Convert does (the stream is flushed, not closed).
int ConvertElements(MFR_Reader *reader, FILE *out, int encoding, const std::string &name, std::string &errors);

// Converts `in` to `out` in `encoding` (MFW_ENCODING_BINARY or _CLEARTEXT);
// returns 0, 1 when an element could not be written (each is named on
// `errors`), 2 when the input is unreadable or the output cannot be created.
int Convert(const std::string &in, const std::string &out, int encoding, std::string &errors);

}  // namespace cgmtool
