/**
 * @file cgmreader.hpp
 * @brief A header-only C++17 layer over the C interface of cgmreader.h.
 *
 * `cgm::Reader` owns one MFR_Reader (closed in its destructor; movable, not
 * copyable) and walks the elements; `cgm::check` runs a whole check and
 * returns its faults; `cgm::rules` lists the profile rules.
 *
 * @code
 * cgm::Reader reader("drawing.cgm");
 * while (auto element = reader.next())
 *     for (const MFR_Value &v : reader.values()) { ... }
 * cgm::Report report = cgm::check("drawing.cgm", "webcgm-2.1");
 * if (report.status == 1) for (const cgm::Fault &f : report.faults) std::cerr << f.message << '\n';
 * @endcode
 *
 * Being over the C interface only, it links against the shared library and
 * keeps none of the reader's internals in the caller.
 */
#ifndef CGMREADER_HPP
#define CGMREADER_HPP

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cgmreader.h"

namespace cgm {

/** A fault with its texts copied (MFR_Fault's point into the reader). */
struct Fault {
    int code = 0;                /**< MFR_FAULT_ */
    int severity = MFR_ERROR;    /**< MFR_ERROR or MFR_WARNING */
    unsigned long long offset = 0;
    int line = 0, column = 0;
    long long element_number = -1;
    int element = -1;            /**< MFW_EL_ index, -1 none */
    std::string message;
    std::string rule;            /**< profile rule id, empty for the reader's own */
    /** The fault's short name ("length"). */
    std::string_view name() const { return MFR_FaultName(code); }
};

inline Fault copy_fault(const MFR_Fault &f) {
    return Fault{f.code, f.severity, f.offset, f.line, f.column, f.element_number, f.element,
                 f.message ? f.message : "", f.rule ? f.rule : ""};
}

/** Reads one metafile, element by element. */
class Reader {
public:
    /** Opens a file; throws std::runtime_error when it cannot be opened. */
    explicit Reader(const std::string &path, const MFR_Options *options = nullptr)
        : reader_(MFR_Open(path.c_str(), options)) {
        if (!reader_) throw std::runtime_error("cannot open " + path);
    }
    /** Reads bytes in memory (they must outlive the reader). */
    Reader(const void *bytes, size_t size, const MFR_Options *options = nullptr)
        : reader_(MFR_OpenMemory(bytes, size, options)) {
        if (!reader_) throw std::runtime_error("cannot read from memory");
    }
    ~Reader() { MFR_Close(reader_); }
    Reader(Reader &&other) noexcept : reader_(std::exchange(other.reader_, nullptr)) {}
    Reader &operator=(Reader &&other) noexcept {
        if (this != &other) {
            MFR_Close(reader_);
            reader_ = std::exchange(other.reader_, nullptr);
        }
        return *this;
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    /** The next element, or nothing at the end. */
    std::optional<MFR_Element> next() {
        MFR_Element e;
        if (MFR_Next(reader_, &e) != 1) return std::nullopt;
        count_ = e.value_count;
        return e;
    }
    /** The values of the element next() returned last. */
    std::vector<MFR_Value> values() const {
        std::vector<MFR_Value> out(static_cast<size_t>(count_));
        for (int i = 0; i < count_; ++i) MFR_GetValue(reader_, i, &out[static_cast<size_t>(i)]);
        return out;
    }
    /** Faults found so far. */
    std::vector<Fault> faults() const {
        std::vector<Fault> out;
        MFR_Fault f;
        for (int i = 0; MFR_GetFault(reader_, i, &f); ++i) out.push_back(copy_fault(f));
        return out;
    }
    /** MFR_ENCODING_BINARY or MFR_ENCODING_CLEARTEXT. */
    int encoding() const { return MFR_Encoding(reader_); }
    /** The C reader, for calls this layer does not wrap. */
    MFR_Reader *get() const { return reader_; }

private:
    MFR_Reader *reader_;
    int count_ = 0;
};

/** What check() found. */
struct Report {
    int status = 2;               /**< 0 clean, 1 errors found, 2 unreadable */
    MFR_Summary summary{};
    std::vector<Fault> faults;
};

/** A whole check of a file, with the consistency rules and a profile's ("" for none). */
inline Report check(const std::string &path, const std::string &profile = "", const MFR_Options *options = nullptr) {
    Report report;
    auto collect = [](const MFR_Fault *f, void *user) { static_cast<Report *>(user)->faults.push_back(copy_fault(*f)); };
    report.status = MFR_Check(path.c_str(), profile.c_str(), options, collect, &report, &report.summary);
    return report;
}

/** The rule table. */
inline std::vector<MFR_Rule> rules() {
    std::vector<MFR_Rule> out;
    for (int i = 0; i < MFR_RuleCount(); ++i) out.push_back(*MFR_GetRule(i));
    return out;
}

}  // namespace cgm

#endif /* CGMREADER_HPP */
