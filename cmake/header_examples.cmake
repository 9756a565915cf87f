# Extracts the element examples of include/cgmwriter.h into a C source the
# test suite compiles and runs (tests/test_header_examples.cpp): each
# example's code becomes a function, and the bytes and clear-text lines its
# comment shows become the expectations. So the manual's examples are the
# ones tested, and an example that stops compiling or writes other bytes
# fails the build or the suite.
#
#   cmake -DHEADER=include/cgmwriter.h -DOUTPUT=header_examples.c -P cmake/header_examples.cmake
#
# An example is a "@code ... @endcode" block followed by "Binary `hex`" and
# "clear text `line`" (several backticked lines for several elements;
# "clear text: nothing" for none). A code line ending in a "// binary" or
# "// clear text" comment runs in that encoding only; a line that calls an
# MFW_ function as a statement must succeed.

cmake_policy(VERSION 3.16)
file(READ "${HEADER}" content)
# CMake lists split at semicolons and treat brackets and backslashes
# specially: they are kept apart while the header is walked line by line.
string(REPLACE "\\" "@BS@" content "${content}")
string(REPLACE ";" "@SC@" content "${content}")
string(REPLACE "[" "@LB@" content "${content}")
string(REPLACE "]" "@RB@" content "${content}")
string(REPLACE "\n" ";" lines "${content}")

function(restore var text)
  string(REPLACE "@SC@" ";" text "${text}")
  string(REPLACE "@LB@" "[" text "${text}")
  string(REPLACE "@RB@" "]" text "${text}")
  string(REPLACE "@BS@" "\\" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# A C string literal of `text`.
function(c_literal var text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${var} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(state none)   # none, code, after (the comment after @endcode)
set(body "")
set(after "")
set(functions "")
set(rows "")
set(pending OFF)  # an example whose function name is still to come
set(count 0)
foreach(raw IN LISTS lines)
  restore(line "${raw}")
  string(REGEX REPLACE "^ \\* ?" "" text "${line}")
  string(REGEX REPLACE "^ \\* ?" "" protected "${raw}")
  if(state STREQUAL "none")
    if(line MATCHES "^ \\* @code$")
      set(state code)
      set(body "")
    elseif(pending AND line MATCHES "^MFW_API [^(]* (MFW_[A-Za-z0-9]+)\\(")
      set(name "${CMAKE_MATCH_1}")
      string(REPLACE "@NAME@" "${name}" rows "${rows}")
      set(pending OFF)
    endif()
  elseif(state STREQUAL "code")
    if(line MATCHES "^ \\* @endcode$")
      set(state after)
      set(after "")
    else()
      set(only "")
      if(text MATCHES "// binary")
        set(only "if (encoding == MFW_ENCODING_BINARY) ")
      elseif(text MATCHES "// clear text")
        set(only "if (encoding == MFW_ENCODING_CLEARTEXT) ")
      endif()
      string(REGEX REPLACE "[ ]*//.*$" "" statement "${text}")
      if(statement MATCHES "^(MFW_[A-Za-z0-9]+\\(.*\\));$")
        set(statement "if (${CMAKE_MATCH_1}) return 1;")
      endif()
      string(APPEND body "    ${only}${statement}\n")
    endif()
  elseif(state STREQUAL "after")
    if(line MATCHES "\\*/")
      set(state none)
      string(REGEX MATCH "Binary `([^`]*)`" binary_match "${after}")
      if(binary_match)
        set(binary "${CMAKE_MATCH_1}")
        set(cleartext "")
        if(after MATCHES "clear text: nothing")
          set(cleartext "")
        else()
          string(REGEX REPLACE "^.*clear text" "" tail "${after}")
          string(REGEX MATCHALL "`[^`]*`" pieces "${tail}")
          foreach(piece IN LISTS pieces)
            string(REGEX REPLACE "^`(.*)`$" "\\1" piece "${piece}")
            restore(piece "${piece}")
            string(APPEND cleartext "${piece}\n")
          endforeach()
        endif()
        c_literal(binary_literal "${binary}")
        c_literal(text_literal "${cleartext}")
        string(APPEND functions "static int example_${count}(int encoding) {\n    (void)encoding;\n${body}    return 0;\n}\n\n")
        string(APPEND rows "    {\"@NAME@\", example_${count}, ${binary_literal}, ${text_literal}},\n")
        set(pending ON)
        math(EXPR count "${count} + 1")
      endif()
    else()
      string(APPEND after " ${protected}")
    endif()
  endif()
endforeach()

set(source "/* Generated from ${HEADER} by cmake/header_examples.cmake: do not edit. */\n")
string(APPEND source "#include <stddef.h>\n\n#include \"cgmwriter.h\"\n#include \"header_examples.h\"\n\n")
string(APPEND source "${functions}")
string(APPEND source "const CgmwHeaderExample cgmw_header_examples[] = {\n${rows}};\n")
string(APPEND source "const int cgmw_header_example_count = ${count};\n")
# Written only when it changes, so that a build after an unrelated change to
# the header does not recompile the tests.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${OUTPUT}" "${source}")
endif()
