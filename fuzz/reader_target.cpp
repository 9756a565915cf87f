// libFuzzer target of the reader, one per encoding (CGMR_FUZZ_ENCODING 2 or
// 3): every input is read whole, values kept, then checked against every
// profile, then drawn as SVG (and, for inputs of odd length, as the HTML
// page). The sanitizers catch what the reader and the renderer must never
// do; the memory and time caps keep each input's holding and reading small.
// The drawing must hold only the renderer's own elements and script, and
// links of the safe schemes alone, whatever the input's strings: a breach
// stops the run.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "cgmreader.h"

namespace {

int MFR_CALL Keep(const char *bytes, size_t n, void *user) {
    std::string *out = static_cast<std::string *>(user);
    if (out->size() + n > (64u << 20)) return 0;
    out->append(bytes, n);
    return 1;
}

bool StartsWith(const std::string &s, size_t at, const char *word) {
    return s.compare(at, std::strlen(word), word) == 0;
}

// Every tag is one the renderer writes, the page holds at most its own
// script, and every link is http, https, mailto, relative or a fragment (or
// the renderer's own data: images and #ids).
bool Safe(const std::string &out, bool html) {
    static const char *const kTags[] = {"svg", "title", "desc", "style", "rect", "g", "path", "text", "tspan", "a",
                                        "defs", "pattern", "clipPath", "image", "use", "html", "head", "meta",
                                        "body", "div", "h1", "h2", "ul", "script", "!DOCTYPE", "?xml"};
    int scripts = 0;
    for (size_t at = out.find('<'); at != std::string::npos; at = out.find('<', at + 1)) {
        size_t name = at + 1 + (out[at + 1] == '/' ? 1 : 0), end = name;
        while (end < out.size() && (std::isalnum(static_cast<unsigned char>(out[end])) || out[end] == '!' ||
                                    out[end] == '?'))
            ++end;
        const std::string tag = out.substr(name, end - name);
        bool known = false;
        for (const char *t : kTags) known = known || tag == t;
        if (!known) return false;
        if (tag == "script" && out[at + 1] != '/') ++scripts;
    }
    if (scripts != (html ? 1 : 0)) return false;
    for (size_t at = out.find("href=\""); at != std::string::npos; at = out.find("href=\"", at + 1)) {
        const size_t start = at + 6, end = out.find('"', start);
        const std::string link = out.substr(start, end - start);
        // A scheme, as URL parsers take one: a letter, then letters, digits,
        // + - . up to the colon; anything else makes the link relative.
        size_t colon = 0;
        while (colon < link.size() && (std::isalnum(static_cast<unsigned char>(link[colon])) || link[colon] == '+' ||
                                       link[colon] == '-' || link[colon] == '.'))
            ++colon;
        if (colon == 0 || colon == link.size() || link[colon] != ':' ||
            !std::isalpha(static_cast<unsigned char>(link[0])))
            continue;
        std::string scheme = link.substr(0, colon);
        for (char &c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme == "http" || scheme == "https" || scheme == "mailto") continue;
        if (scheme == "data" && (StartsWith(link, 0, "data:image/png;base64,") ||
                                 StartsWith(link, 0, "data:image/jpeg;base64,")))
            continue;
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MFR_Options options{};
    options.encoding = CGMR_FUZZ_ENCODING;
    options.max_memory = 1 << 20;
    // A gzip-compressed input may decompress to a thousand times its size:
    // the time cap stops it, as it does any caller's.
    options.max_seconds = 2;
    MFR_Reader *r = MFR_OpenMemory(data, size, &options);
    MFR_Element e;
    while (MFR_Next(r, &e) == 1)
        for (int k = 0; k < e.value_count; ++k) {
            MFR_Value v;
            MFR_GetValue(r, k, &v);
            if (v.text && v.length) (void)v.text[v.length - 1];
        }
    MFR_Close(r);
    MFR_CheckMemory(data, size, "webcgm-2.1", &options, nullptr, nullptr, nullptr);

    MFR_SvgOptions svg{};
    svg.html = size % 2;
    std::string out;
    r = MFR_OpenMemory(data, size, &options);
    const int status = MFR_RenderSvg(r, &svg, Keep, nullptr, &out);
    MFR_Close(r);
    if ((status == MFR_SVG_OK || status == MFR_SVG_FAULTS) && !Safe(out, svg.html)) __builtin_trap();
    return 0;
}
