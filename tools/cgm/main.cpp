// cgm: check, dump, convert and describe Computer Graphics Metafiles
// (ISO/IEC 8632), binary and clear-text encodings, versions 1 to 4.
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cgmreader.hpp"
#include "cgmwriter.h"
#include "convert.h"
#include "format.h"

namespace {

using cgmtool::Json;

const char kUsage[] =
    "usage: cgm COMMAND [ARGS]\n"
    "\n"
    "  cgm check FILE... [--profile NAME] [--json] [--jobs N]\n"
    "      strict framing and parameters, the consistency rules, then the profile's rules;\n"
    "      exit 0 clean, 1 faults found, 2 unreadable\n"
    "      profiles: version1, libreoffice, webcgm-1.0, webcgm-2.0, webcgm-2.1, s1000d\n"
    "  cgm dump FILE [--offsets]\n"
    "      one line per element in clear-text notation with its decoded values\n"
    "  cgm convert IN OUT [--encoding binary|text]\n"
    "      rewrites IN through the library's writer, by default in the other encoding\n"
    "  cgm info FILE [--json]\n"
    "      version, description, pictures and their VDC extents, element counts, fonts,\n"
    "      and the tree of application structures\n"
    "  cgm rules [--json]\n"
    "      the table of profile rules\n"
    "  cgm svg IN [OUT.svg] [--html] [--picture N] [--width PX]\n"
    "      draws a picture as SVG, or as an HTML page with its hotspots working\n"
    "\n"
    "cgm COMMAND --help tells more about each.\n";

const char kCheckHelp[] =
    "usage: cgm check FILE... [--profile NAME] [--json] [--jobs N]\n"
    "\n"
    "Reads each file strictly: command headers, partitions and pad octets (binary);\n"
    "keywords, strings, numbers and terminators (clear text); every parameter under\n"
    "the precisions and modes in force. Then the rules every metafile is held to\n"
    "(BEGIN/END METAFILE, descriptors in place, pictures, structures and tile arrays\n"
    "closed, elements within METAFILE VERSION and METAFILE ELEMENT LIST), and with\n"
    "--profile the rules of that profile:\n"
    "  version1     version 1 elements and values only\n"
    "  libreoffice  what LibreOffice 7.4 refuses (errors) or draws otherwise (warnings)\n"
    "  webcgm-1.0, webcgm-2.0, webcgm-2.1   the WebCGM metafile and structure rules\n"
    "  s1000d       WebCGM 2.1 and the ICN in the BEGIN METAFILE identifier\n"
    "Each fault is printed with its file, its place (byte offset; line:column in clear\n"
    "text), its kind and its rule. --json prints one JSON object per file instead.\n"
    "Files are checked in parallel (--jobs, default: every core).\n"
    "Exit status: 0 clean (warnings allowed), 1 errors found, 2 a file is unreadable.\n";

const char kDumpHelp[] =
    "usage: cgm dump FILE [--offsets]\n"
    "\n"
    "Prints one line per element: its clear-text keyword and its decoded values in\n"
    "clear-text notation (the elements of a binary defaults replacement indented).\n"
    "--offsets puts each element's byte offset (binary) or line (clear text) first.\n"
    "Faults are printed as comments (% ... %) after the element they are in.\n";

const char kConvertHelp[] =
    "usage: cgm convert IN OUT [--encoding binary|text]\n"
    "\n"
    "Writes every element of IN again through the library's writer (cgmwriter), in the\n"
    "other encoding unless --encoding says. For a file the library wrote, the result is\n"
    "what the library writes in the other encoding from the same calls. Elements of one\n"
    "encoding only: NOOP (binary) is dropped in clear text; the incremental forms\n"
    "(clear text) become the elements of their absolute points; ENDMFDEFAULTS (clear\n"
    "text) closes the binary defaults replacement. Precision elements state widths in\n"
    "binary and ranges in clear text: see the README. An element the writer has no\n"
    "call for is named and the exit status is 1.\n";

const char kInfoHelp[] =
    "usage: cgm info FILE [--json]\n"
    "\n"
    "Prints the metafile's version, its description (and the profile keywords in it),\n"
    "its pictures with their VDC extents, the count of each element, the fonts, and the\n"
    "tree of application structures with their ids, types and attributes.\n";

const char kSvgHelp[] =
    "usage: cgm svg IN [OUT.svg] [--html] [--picture N] [--width PX]\n"
    "\n"
    "Draws one picture of IN (binary or clear text, versions 1 to 4) as an SVG 1.1\n"
    "document, as ISO/IEC 8632-1 defines the picture, into OUT (standard output when\n"
    "OUT is missing or -). Application structures become groups with their ids; their\n"
    "links (http, https, mailto, relative links and fragments only) become links, their\n"
    "screen tips titles, their regions invisible hit areas.\n"
    "  --html        one self-contained HTML page: the object under the pointer is\n"
    "                highlighted and its tip shown, a click follows its link, and the\n"
    "                layers are listed with switches; it loads nothing and runs no\n"
    "                script but its own\n"
    "  --picture N   the picture to draw (1, the first, by default)\n"
    "  --width PX    the longer side in pixels of a picture of abstract scaling\n"
    "                (800 by default; a metric picture is sized in millimetres)\n"
    "Warnings (what SVG cannot say, and how it is drawn instead) and the metafile's\n"
    "errors go to standard error. Exit status: 0 drawn, 1 drawn but the metafile has\n"
    "errors, 2 not drawn (unreadable, no such picture, or the output failed).\n";

const char kRulesHelp[] =
    "usage: cgm rules [--json]\n"
    "\n"
    "Prints the table of profile rules that cgm check applies: each rule's id, its\n"
    "severity, the profiles it belongs to (\"any\" for the rules every metafile is\n"
    "held to), its message and what it tests. --json prints one JSON array of them.\n";

bool HasFlag(std::vector<std::string> &args, const char *flag) {
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == flag) {
            args.erase(args.begin() + static_cast<long>(i));
            return true;
        }
    return false;
}

bool TakeOption(std::vector<std::string> &args, const char *name, std::string &value) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size()) {
            value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return true;
        }
        const std::string prefix = std::string(name) + "=";
        if (args[i].compare(0, prefix.size(), prefix) == 0) {
            value = args[i].substr(prefix.size());
            args.erase(args.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

std::string Place(const cgm::Fault &f) {
    if (f.line) return std::to_string(f.line) + ":" + std::to_string(f.column);
    return "offset " + std::to_string(f.offset);
}

std::string FaultJson(const cgm::Fault &f) {
    const char *keyword = f.element >= 0 ? MFR_ElementKeyword(f.element) : nullptr;
    return "{\"kind\":" + Json(std::string(f.name())) + ",\"severity\":" +
           (f.severity == MFR_ERROR ? "\"error\"" : "\"warning\"") + ",\"offset\":" + std::to_string(f.offset) +
           ",\"line\":" + std::to_string(f.line) + ",\"column\":" + std::to_string(f.column) +
           ",\"element\":" + (keyword ? Json(keyword) : "null") + ",\"element_number\":" +
           std::to_string(f.element_number) + ",\"rule\":" + (f.rule.empty() ? "null" : Json(f.rule)) +
           ",\"message\":" + Json(f.message) + "}";
}

int Check(std::vector<std::string> args) {
    if (HasFlag(args, "--help") || HasFlag(args, "-h")) {
        std::fputs(kCheckHelp, stdout);
        return 0;
    }
    const bool json = HasFlag(args, "--json");
    std::string profile, jobs_text;
    TakeOption(args, "--profile", profile);
    TakeOption(args, "--jobs", jobs_text);
    if (!profile.empty() && !MFR_ProfileBit(profile.c_str())) {
        std::fprintf(stderr, "cgm check: unknown profile '%s'\n", profile.c_str());
        return 2;
    }
    if (args.empty()) {
        std::fputs(kCheckHelp, stderr);
        return 2;
    }
    for (const std::string &a : args)
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "cgm check: unknown option '%s'\n", a.c_str());
            return 2;
        }
    std::vector<cgm::Report> reports(args.size());
    std::atomic<size_t> next{0};
    unsigned jobs = jobs_text.empty() ? std::thread::hardware_concurrency() : static_cast<unsigned>(std::atoi(jobs_text.c_str()));
    if (jobs == 0) jobs = 1;
    if (jobs > args.size()) jobs = static_cast<unsigned>(args.size());
    auto work = [&] {
        for (size_t i; (i = next++) < args.size();) reports[i] = cgm::check(args[i], profile);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
    work();
    for (std::thread &t : threads) t.join();
    int status = 0;
    if (json) std::printf("[");
    for (size_t i = 0; i < args.size(); ++i) {
        const cgm::Report &r = reports[i];
        if (r.status > status) status = r.status;
        if (json) {
            std::printf("%s{\"file\":%s,\"status\":%d,\"encoding\":%s,\"elements\":%lld,\"errors\":%d,\"warnings\":%d,"
                        "\"faults\":[",
                        i ? ",\n" : "", Json(args[i]).c_str(), r.status,
                        r.summary.encoding == MFR_ENCODING_BINARY ? "\"binary\""
                        : r.summary.encoding == MFR_ENCODING_CLEARTEXT ? "\"cleartext\"" : "null",
                        r.summary.elements, r.summary.errors, r.summary.warnings);
            for (size_t k = 0; k < r.faults.size(); ++k)
                std::printf("%s%s", k ? "," : "", FaultJson(r.faults[k]).c_str());
            std::printf("]}");
            continue;
        }
        if (r.status == 2 && r.summary.unreadable) {
            std::printf("%s: cannot be read\n", args[i].c_str());
            continue;
        }
        for (const cgm::Fault &f : r.faults) {
            const char *keyword = f.element >= 0 ? MFR_ElementKeyword(f.element) : nullptr;
            std::printf("%s: %s: %s %s%s%s%s: %s\n", args[i].c_str(), Place(f).c_str(),
                        f.severity == MFR_ERROR ? "error" : "warning", std::string(f.name()).c_str(),
                        f.rule.empty() ? "" : (" " + f.rule).c_str(), keyword ? " in " : "", keyword ? keyword : "",
                        f.message.c_str());
        }
        std::printf("%s: %s, %lld elements, %d errors, %d warnings\n", args[i].c_str(),
                    r.summary.encoding == MFR_ENCODING_CLEARTEXT ? "clear text" : "binary", r.summary.elements,
                    r.summary.errors, r.summary.warnings);
    }
    if (json) std::printf("]\n");
    return status;
}

int Dump(std::vector<std::string> args) {
    if (HasFlag(args, "--help") || HasFlag(args, "-h")) {
        std::fputs(kDumpHelp, stdout);
        return 0;
    }
    const bool offsets = HasFlag(args, "--offsets");
    if (args.size() != 1) {
        std::fputs(kDumpHelp, stderr);
        return 2;
    }
    MFR_Reader *r = MFR_Open(args[0].c_str(), nullptr);
    if (!r) {
        std::fprintf(stderr, "cgm dump: %s cannot be read\n", args[0].c_str());
        return 2;
    }
    MFR_Element e;
    int reported = 0;
    std::vector<MFR_Value> values;
    auto faults = [&] {
        MFR_Fault f;
        for (; MFR_GetFault(r, reported, &f); ++reported)
            std::printf("%% %s %s: %s %%\n", f.severity == MFR_ERROR ? "error" : "warning", MFR_FaultName(f.code),
                        f.message);
    };
    while (MFR_Next(r, &e) == 1) {
        values.assign(static_cast<size_t>(e.value_count), MFR_Value{});
        for (int k = 0; k < e.value_count; ++k) MFR_GetValue(r, k, &values[static_cast<size_t>(k)]);
        if (offsets) {
            if (e.line) std::printf("%6d  ", e.line);
            else std::printf("%10llu  ", e.offset);
        }
        std::printf("%s%s%s;\n", e.depth ? "  " : "", e.keyword, cgmtool::ValuesText(values).c_str());
        faults();
    }
    faults();
    int errors = 0;
    MFR_Fault f;
    for (int k = 0; MFR_GetFault(r, k, &f); ++k) errors += f.severity == MFR_ERROR;
    MFR_Close(r);
    return errors ? 1 : 0;
}

int ConvertCommand(std::vector<std::string> args) {
    if (HasFlag(args, "--help") || HasFlag(args, "-h")) {
        std::fputs(kConvertHelp, stdout);
        return 0;
    }
    std::string encoding;
    TakeOption(args, "--encoding", encoding);
    if (args.size() != 2 || (!encoding.empty() && encoding != "binary" && encoding != "text" && encoding != "cleartext")) {
        std::fputs(kConvertHelp, stderr);
        return 2;
    }
    int target;
    if (encoding.empty()) {
        MFR_Reader *r = MFR_Open(args[0].c_str(), nullptr);
        if (!r) {
            std::fprintf(stderr, "cgm convert: %s cannot be read\n", args[0].c_str());
            return 2;
        }
        MFR_Next(r, nullptr);
        target = MFR_Encoding(r) == MFR_ENCODING_BINARY ? MFW_ENCODING_CLEARTEXT : MFW_ENCODING_BINARY;
        MFR_Close(r);
    } else {
        target = encoding == "binary" ? MFW_ENCODING_BINARY : MFW_ENCODING_CLEARTEXT;
    }
    std::string errors;
    const int status = cgmtool::Convert(args[0], args[1], target, errors);
    std::fputs(errors.c_str(), stderr);
    return status;
}

struct Structure {
    std::string id, type;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Structure> children;
};

void PrintStructures(const std::vector<Structure> &list, int depth) {
    for (const Structure &s : list) {
        std::printf("%*s%s \"%s\"\n", 4 + 2 * depth, "", s.type.c_str(), s.id.c_str());
        for (const auto &a : s.attributes) std::printf("%*s%s: %s\n", 6 + 2 * depth, "", a.first.c_str(), a.second.c_str());
        PrintStructures(s.children, depth + 1);
    }
}

std::string StructuresJson(const std::vector<Structure> &list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) {
        const Structure &s = list[i];
        out += std::string(i ? "," : "") + "{\"id\":" + Json(s.id) + ",\"type\":" + Json(s.type) + ",\"attributes\":[";
        for (size_t k = 0; k < s.attributes.size(); ++k)
            out += std::string(k ? "," : "") + "{\"name\":" + Json(s.attributes[k].first) + ",\"members\":" +
                   s.attributes[k].second + "}";
        out += "],\"children\":" + StructuresJson(s.children) + "}";
    }
    return out + "]";
}

int Info(std::vector<std::string> args) {
    if (HasFlag(args, "--help") || HasFlag(args, "-h")) {
        std::fputs(kInfoHelp, stdout);
        return 0;
    }
    const bool json = HasFlag(args, "--json");
    if (args.size() != 1) {
        std::fputs(kInfoHelp, stderr);
        return 2;
    }
    MFR_Options options{};
    MFR_Reader *r = MFR_Open(args[0].c_str(), &options);
    if (!r) {
        std::fprintf(stderr, "cgm info: %s cannot be read\n", args[0].c_str());
        return 2;
    }
    int version = 1;
    std::string description, name;
    std::vector<std::string> fonts;
    struct Picture {
        std::string name, extent;
        std::vector<Structure> structures;
    };
    std::vector<Picture> pictures;
    std::map<std::string, long long> counts;
    std::vector<Structure *> open;
    MFR_Element e;
    std::vector<MFR_Value> v;
    long long total = 0;
    while (MFR_Next(r, &e) == 1) {
        ++total;
        v.assign(static_cast<size_t>(e.value_count), MFR_Value{});
        for (int k = 0; k < e.value_count; ++k) MFR_GetValue(r, k, &v[static_cast<size_t>(k)]);
        counts[e.keyword] += 1;
        auto text = [&](size_t k) { return k < v.size() && v[k].text ? std::string(v[k].text, v[k].length) : std::string(); };
        switch (e.element) {
            case MFW_EL_BEGMF: name = text(0); break;
            case MFW_EL_MFVERSION: if (!v.empty()) version = v[0].i[0]; break;
            case MFW_EL_MFDESC: description = text(0); break;
            case MFW_EL_FONTLIST: for (size_t k = 0; k < v.size(); ++k) fonts.push_back(text(k)); break;
            case MFW_EL_BEGPIC: pictures.push_back(Picture{text(0), "", {}}); open.clear(); break;
            case MFW_EL_VDCEXT:
                if (!pictures.empty()) pictures.back().extent = cgmtool::ValuesText(v).substr(1);
                break;
            case MFW_EL_BEGAPS: {
                if (pictures.empty()) pictures.push_back(Picture{});
                std::vector<Structure> &into = open.empty() ? pictures.back().structures : open.back()->children;
                into.push_back(Structure{text(0), text(1), {}, {}});
                open.push_back(&into.back());
                break;
            }
            case MFW_EL_APSATTR:
                if (!open.empty()) {
                    std::vector<MFR_Value> record(v.begin() + (v.empty() ? 0 : 1), v.end());
                    open.back()->attributes.emplace_back(text(0), json ? cgmtool::MembersJson(record)
                                                                       : cgmtool::MembersText(record));
                }
                break;
            case MFW_EL_ENDAPS: if (!open.empty()) open.pop_back(); break;
            default: break;
        }
    }
    const int encoding = MFR_Encoding(r);
    MFR_Close(r);
    // The profile keywords of the description: "key:value" phrases between
    // double quotes (WebCGM), the key a word.
    std::vector<std::pair<std::string, std::string>> keywords;
    for (size_t open = description.find('"'); open != std::string::npos;) {
        const size_t close = description.find('"', open + 1);
        if (close == std::string::npos) break;
        const std::string phrase = description.substr(open + 1, close - open - 1);
        const size_t colon = phrase.find(':');
        bool word = colon != std::string::npos && colon > 0;
        for (size_t k = 0; word && k < colon; ++k) word = std::isalnum(static_cast<unsigned char>(phrase[k])) != 0;
        if (word) keywords.emplace_back(phrase.substr(0, colon), phrase.substr(colon + 1));
        open = description.find('"', close + 1);
    }
    if (json) {
        std::printf("{\"file\":%s,\"encoding\":%s,\"name\":%s,\"version\":%d,\"description\":%s,\"profile\":{",
                    Json(args[0]).c_str(), encoding == MFR_ENCODING_BINARY ? "\"binary\"" : "\"cleartext\"",
                    Json(name).c_str(), version, Json(description).c_str());
        for (size_t k = 0; k < keywords.size(); ++k)
            std::printf("%s%s:%s", k ? "," : "", Json(keywords[k].first).c_str(), Json(keywords[k].second).c_str());
        std::printf("},\"fonts\":[");
        for (size_t k = 0; k < fonts.size(); ++k) std::printf("%s%s", k ? "," : "", Json(fonts[k]).c_str());
        std::printf("],\"elements\":%lld,\"counts\":{", total);
        size_t k = 0;
        for (const auto &c : counts) std::printf("%s%s:%lld", k++ ? "," : "", Json(c.first).c_str(), c.second);
        std::printf("},\"pictures\":[");
        for (size_t p = 0; p < pictures.size(); ++p)
            std::printf("%s{\"name\":%s,\"vdc_extent\":%s,\"structures\":%s}", p ? "," : "", Json(pictures[p].name).c_str(),
                        Json(pictures[p].extent).c_str(), StructuresJson(pictures[p].structures).c_str());
        std::printf("]}\n");
        return 0;
    }
    std::printf("file:        %s (%s)\nmetafile:    \"%s\", version %d\ndescription: \"%s\"\n", args[0].c_str(),
                encoding == MFR_ENCODING_BINARY ? "binary" : "clear text", name.c_str(), version, description.c_str());
    for (const auto &kv : keywords) std::printf("  %s: %s\n", kv.first.c_str(), kv.second.c_str());
    std::printf("fonts:      ");
    for (const std::string &f : fonts) std::printf(" \"%s\"", f.c_str());
    std::printf("\npictures:    %zu\n", pictures.size());
    for (const Picture &p : pictures) {
        std::printf("  \"%s\", VDC extent %s\n", p.name.c_str(), p.extent.c_str());
        if (!p.structures.empty()) {
            std::printf("  application structures:\n");
            PrintStructures(p.structures, 0);
        }
    }
    std::printf("elements:    %lld\n", total);
    for (const auto &c : counts) std::printf("  %-18s %lld\n", c.first.c_str(), c.second);
    return 0;
}

int MFR_CALL WriteTo(const char *bytes, size_t n, void *user) {
    return std::fwrite(bytes, 1, n, static_cast<FILE *>(user)) == n;
}

void MFR_CALL PrintWarning(const char *message, void *) { std::fprintf(stderr, "cgm svg: warning: %s\n", message); }

int Svg(std::vector<std::string> args) {
    if (HasFlag(args, "--help") || HasFlag(args, "-h")) {
        std::fputs(kSvgHelp, stdout);
        return 0;
    }
    MFR_SvgOptions options{};
    options.html = HasFlag(args, "--html");
    std::string picture, width;
    if (TakeOption(args, "--picture", picture)) options.picture = std::atoi(picture.c_str());
    if (TakeOption(args, "--width", width)) options.width = std::atof(width.c_str());
    bool bad = args.empty() || args.size() > 2 || (!picture.empty() && options.picture < 1) ||
               (!width.empty() && !(options.width > 0));
    for (const std::string &a : args) bad = bad || (a.size() > 1 && a[0] == '-');
    if (bad) {
        std::fputs(kSvgHelp, stderr);
        return 2;
    }
    MFR_Reader *r = MFR_Open(args[0].c_str(), nullptr);
    if (!r) {
        std::fprintf(stderr, "cgm svg: %s cannot be read\n", args[0].c_str());
        return 2;
    }
    const bool to_stdout = args.size() < 2 || args[1] == "-";
    FILE *out = to_stdout ? stdout : std::fopen(args[1].c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "cgm svg: %s cannot be written\n", args[1].c_str());
        MFR_Close(r);
        return 2;
    }
    int status = MFR_RenderSvg(r, &options, WriteTo, PrintWarning, out);
    if (std::fflush(out) != 0 && status < MFR_SVG_NO_PICTURE) status = MFR_SVG_WRITE_FAILED;
    MFR_Fault f;
    int shown = 0;
    for (int k = 0; MFR_GetFault(r, k, &f); ++k) {
        if (f.severity != MFR_ERROR || shown++ >= 20) continue;
        std::fprintf(stderr, "cgm svg: %s: %s: error %s: %s\n", args[0].c_str(),
                     f.line ? (std::to_string(f.line) + ":" + std::to_string(f.column)).c_str()
                            : ("offset " + std::to_string(f.offset)).c_str(),
                     MFR_FaultName(f.code), f.message);
    }
    MFR_Close(r);
    if (!to_stdout && std::fclose(out) != 0 && status < MFR_SVG_NO_PICTURE) status = MFR_SVG_WRITE_FAILED;
    switch (status) {
        case MFR_SVG_OK: return 0;
        case MFR_SVG_FAULTS: return 1;
        case MFR_SVG_NO_PICTURE:
            std::fprintf(stderr, "cgm svg: %s holds no picture %d\n", args[0].c_str(),
                         options.picture > 0 ? options.picture : 1);
            break;
        case MFR_SVG_WRITE_FAILED: std::fprintf(stderr, "cgm svg: the output could not be written\n"); break;
        default: std::fprintf(stderr, "cgm svg: out of memory\n"); break;
    }
    if (!to_stdout) std::remove(args[1].c_str());
    return 2;
}

int Rules(std::vector<std::string> args) {
    if (HasFlag(args, "--help") || HasFlag(args, "-h")) {
        std::fputs(kRulesHelp, stdout);
        return 0;
    }
    const bool json = HasFlag(args, "--json");
    if (!args.empty()) {
        std::fputs(kRulesHelp, stderr);
        return 2;
    }
    static const char *const kProfiles[] = {"any",        "version1",   "libreoffice", "webcgm-1.0",
                                            "webcgm-2.0", "webcgm-2.1", "s1000d"};
    if (json) std::printf("[");
    for (const MFR_Rule &rule : cgm::rules()) {
        std::string profiles;
        for (int b = 0; b < 7; ++b)
            if (rule.profiles & (1 << b)) profiles += std::string(profiles.empty() ? "" : ",") + kProfiles[b];
        if (json)
            std::printf("%s{\"id\":%s,\"profiles\":%s,\"severity\":%s,\"message\":%s,\"tests\":%s}",
                        &rule == MFR_GetRule(0) ? "" : ",\n", Json(rule.id).c_str(), Json(profiles).c_str(),
                        rule.severity == MFR_ERROR ? "\"error\"" : "\"warning\"", Json(rule.message).c_str(),
                        Json(rule.tests).c_str());
        else
            std::printf("%-4s %-7s %-40s %s\n     tests: %s\n", rule.id, rule.severity == MFR_ERROR ? "error" : "warning",
                        profiles.c_str(), rule.message, rule.tests);
    }
    if (json) std::printf("]\n");
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("cgm %s\n", MFR_Version());
        return 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    const std::string command = argv[1];
    if (command == "check") return Check(args);
    if (command == "dump") return Dump(args);
    if (command == "convert") return ConvertCommand(args);
    if (command == "info") return Info(args);
    if (command == "rules") return Rules(args);
    if (command == "svg") return Svg(args);
    std::fprintf(stderr, "cgm: unknown command '%s'\n\n%s", command.c_str(), kUsage);
    return 2;
}
