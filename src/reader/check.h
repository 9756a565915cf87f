// The consistency rules and the profile rules, over a strict read.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "profiles/rules.h"
#include "reader/reader.h"

namespace mfr {

// The version of ISO/IEC 8632 an element first belongs to (1..4).
int ElementVersion(int32_t element);

class Checker {
public:
    // `profiles`: MFR_PROFILE_ bits; the consistency rules always apply.
    Checker(Reader &reader, int profiles);
    // Each element as read, with the state in force before it.
    void OnElement(const Element &e, const State &before);
    // After the last element; `gzip` when the file is gzip-compressed.
    void Finish(bool gzip);

private:
    enum Place { kMetafile, kPictureDescriptor, kBody };
    bool On(int rule) const;
    void Report(int rule, const Element &e, const std::string &detail, bool file_level = false);
    static std::string ValueText(const Element &e, const Value &v);
    void UseColourIndex(const Element &e, int32_t index);

    Reader &r_;
    int profiles_;
    int64_t count_ = 0;
    bool ended_ = false;
    Place place_ = kMetafile;
    int pictures_ = 0;
    int declared_version_ = 1;
    bool have_list_ = false;
    int list_version_ = 0;
    std::set<int32_t> listed_;
    std::string description_;
    bool have_description_ = false;
    bool have_background_ = false;
    bool partitions_note_ = false;
    int aps_depth_ = 0, aps_total_ = 0;
    std::vector<std::string> aps_types_;
    std::set<std::string> ids_;
    bool tiles_open_ = false;
    std::vector<bool> defined_;
    bool used_index_ = false, used_defined_ = false, used_undefined_ = false, undefined_reported_ = false;
    Element first_undefined_;
    int32_t first_undefined_index_ = 0;
};

}  // namespace mfr
