// The consistency rules and the profile rules, over a strict read or over
// the calls of a writer (the gate, gate.h).
#pragma once

#include <functional>
#include <memory>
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
    // A fault of rule `rule` (a rules::RuleId) in element `e` (null: the file
    // as a whole).
    using Sink = std::function<void(int rule, const Element *e, const std::string &message)>;
    // `profiles`: MFR_PROFILE_ bits; the consistency rules always apply.
    Checker(int profiles, int32_t encoding, Sink sink);
    // Each element as read, with the state in force before it and after it.
    void OnElement(const Element &e, const State &before, const State &after);
    // After the last element; `gzip` when the file is gzip-compressed;
    // `read` false when no metafile could be decompressed out of it (then
    // only the compression itself is judged).
    void Finish(bool gzip, bool read = true);
    bool On(int rule) const;
    // A reader knows the encoding from the first bytes on.
    void set_encoding(int32_t encoding) { encoding_ = encoding; }

private:
    enum Place { kMetafile, kPictureDescriptor, kBody };
    // An open application structure.
    struct Frame {
        int type = -1;          // profiles::ApsType, -1 for one WebCGM does not have
        bool body = false;      // its BEGAPSBODY is read
        unsigned attributes = 0;  // bits of the profiles::kAttributes rows given
        bool link = false, region = false, drew = false;
    };
    void Report(int rule, const Element &e, const std::string &detail, bool file_level = false);
    static std::string ValueText(const Element &e, const Value &v);
    void UseColourIndex(const Element &e, int32_t index);
    void OnStructure(const Element &e);
    void OnAttribute(const Element &e);
    void DescriptorsDone(const Element *at);  // null: at the end of the file
    void OnPrimitive(const Element &e);       // LibreOffice's clipping, cell arrays and ellipses

    int profiles_;
    int32_t encoding_;
    Sink sink_;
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
    bool descriptors_done_ = false;
    bool have_background_ = false;
    bool partitions_note_ = false;
    bool version_reported_ = false;
    int aps_total_ = 0;
    std::vector<Frame> frames_;
    // The ids of the current picture's structures, shared with copies of the
    // checker until one of them adds an id (the gate keeps one copy).
    std::shared_ptr<std::set<std::string>> ids_ = std::make_shared<std::set<std::string>>();
    bool tiles_open_ = false;
    // Clipping in force (L18): the indicator, and the rectangle once a
    // CLIPRECT sets one (before it the VDC extent, which clips nothing the
    // viewer shows); a defaults replacement sets each picture's start.
    struct Clip {
        bool on = true, set = false;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    double vdc_side_ = 32767;  // the longer side of the picture's VDC extent
    Clip clip_, default_clip_;
    bool clip_reported_ = false;
    bool utf8_ = false;  // UTF-8 declared
    std::vector<bool> defined_;
    bool used_defined_ = false, used_undefined_ = false, mixed_reported_ = false, undefined_reported_ = false;
};

}  // namespace mfr
