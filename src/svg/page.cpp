// The self-contained HTML page around a picture: the SVG inline, a policy
// (Content-Security-Policy) that lets nothing load and no script run but the
// page's own, whose hash it names, and that script: the object under the
// pointer highlighted, its tip shown, its link followed on a click (the SVG's
// own <a>), and a switch for each layer. The metafile's strings reach the
// page only as escaped text: the script reads them with textContent and
// writes them with textContent.
#include <cstring>

#include "svg/svg.h"

namespace mfr::svg {

namespace {

const char kStyle[] =
    "body{margin:0;font:14px/1.4 sans-serif;background:#eee;color:#222;display:flex;align-items:flex-start}"
    "#cgmsvg-picture{flex:1;min-width:0;padding:8px}"
    "#cgmsvg-picture>svg{display:block;max-width:100%;height:auto;box-shadow:0 0 4px #888}"
    "#cgmsvg-panel{width:16em;padding:8px}"
    "#cgmsvg-panel h1{font-size:1.1em;margin:0 0 .5em;overflow-wrap:anywhere}"
    "#cgmsvg-panel h2{font-size:1em;margin:.5em 0 .25em}"
    "#cgmsvg-panel ul{list-style:none;margin:0;padding:0}"
    "#cgmsvg-tip{position:fixed;z-index:2;pointer-events:none;background:#ffffe1;border:1px solid #777;"
    "padding:2px 6px;max-width:30em;white-space:pre-wrap;overflow-wrap:anywhere}"
    ".cgm-pick{cursor:pointer}"
    ".cgm-mark{fill:#ff8c00;fill-opacity:.25;stroke:#ff8c00;stroke-opacity:.9;stroke-width:3px;"
    "vector-effect:non-scaling-stroke;pointer-events:none}";

// Kept in one piece: the page's policy names its SHA-256.
const char kScript[] =
    "(function(){\"use strict\";"
    "var XL=\"http://www.w3.org/1999/xlink\",NS=\"http://www.w3.org/2000/svg\";"
    "var box=document.getElementById(\"cgmsvg-picture\"),tip=document.getElementById(\"cgmsvg-tip\");"
    "var svg=box&&box.querySelector(\"svg\");if(!svg)return;"
    "var overlay=document.createElementNS(NS,\"g\");overlay.setAttribute(\"id\",\"cgmsvg-overlay\");"
    "svg.appendChild(overlay);var current=null;"
    "function pickOf(n){for(;n&&n!==svg;n=n.parentNode)"
    "if(n.nodeType===1&&(n.classList.contains(\"cgm-pick\")||n.classList.contains(\"cgm-tip\")))return n;"
    "return null;}"
    "function child(g,name){for(var c=g.firstElementChild;c;c=c.nextElementSibling)"
    "if(c.localName===name)return c;return null;}"
    "function tipOf(g){var t=child(g,\"title\");if(t&&t.textContent)return t.textContent;"
    "var a=child(g,\"a\");if(a&&a.getAttributeNS(XL,\"title\"))return a.getAttributeNS(XL,\"title\");"
    "return g.getAttribute(\"cgm:name\")||\"\";}"
    "function regionOf(g){var a=child(g,\"a\")||g;for(var c=a.firstElementChild;c;c=c.nextElementSibling)"
    "if(c.classList.contains(\"cgm-region\"))return c;return null;}"
    "function place(x,y){tip.style.left=(x+14)+\"px\";tip.style.top=(y+14)+\"px\";}"
    "function show(g,x,y){if(g===current){if(g)place(x,y);return;}"
    "while(overlay.firstChild)overlay.removeChild(overlay.firstChild);current=g;tip.hidden=true;"
    "if(!g)return;var r=regionOf(g),m;"
    "if(r){m=r.cloneNode(false);m.removeAttribute(\"id\");}"
    "else{var b=g.getBBox();m=document.createElementNS(NS,\"rect\");m.setAttribute(\"x\",b.x);"
    "m.setAttribute(\"y\",b.y);m.setAttribute(\"width\",b.width);m.setAttribute(\"height\",b.height);}"
    "m.setAttribute(\"class\",\"cgm-mark\");m.removeAttribute(\"pointer-events\");overlay.appendChild(m);"
    "var text=tipOf(g);if(text){tip.textContent=text;tip.hidden=false;place(x,y);}}"
    "svg.addEventListener(\"mouseover\",function(e){show(pickOf(e.target),e.clientX,e.clientY);});"
    "svg.addEventListener(\"mousemove\",function(e){if(current)place(e.clientX,e.clientY);});"
    "svg.addEventListener(\"mouseleave\",function(){show(null,0,0);});"
    "svg.addEventListener(\"focusin\",function(e){var g=pickOf(e.target);if(!g)return;"
    "var r=g.getBoundingClientRect();show(g,r.left,r.bottom);});"
    "svg.addEventListener(\"focusout\",function(){show(null,0,0);});"
    "var layers=svg.querySelectorAll(\"g.cgm-layer\"),list=document.getElementById(\"cgmsvg-layers\");"
    "if(layers.length)document.getElementById(\"cgmsvg-layer-box\").hidden=false;"
    "Array.prototype.forEach.call(layers,function(g,i){var li=document.createElement(\"li\"),"
    "label=document.createElement(\"label\"),input=document.createElement(\"input\");"
    "input.type=\"checkbox\";input.checked=g.getAttribute(\"display\")!==\"none\";"
    "input.id=\"cgmsvg-layer-\"+(i+1);"
    "input.addEventListener(\"change\",function(){g.setAttribute(\"display\",input.checked?\"inline\":\"none\");});"
    "label.appendChild(input);label.appendChild(document.createTextNode(\" \"+"
    "(g.getAttribute(\"cgm:layername\")||g.getAttribute(\"id\")||\"layer \"+(i+1))));"
    "li.appendChild(label);list.appendChild(li);});"
    "})();";

// SHA-256 (FIPS 180-4).
struct Sha256 {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    static uint32_t Rot(uint32_t x, int n) { return x >> n | x << (32 - n); }
    void Block(const uint8_t *p) {
        static const uint32_t k[64] = {
            0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
            0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
            0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
            0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
            0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
            0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
            0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
            0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = static_cast<uint32_t>(p[4 * i]) << 24 | static_cast<uint32_t>(p[4 * i + 1]) << 16 |
                   static_cast<uint32_t>(p[4 * i + 2]) << 8 | p[4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = Rot(w[i - 15], 7) ^ Rot(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = Rot(w[i - 2], 17) ^ Rot(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = hh + (Rot(e, 6) ^ Rot(e, 11) ^ Rot(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            const uint32_t t2 = (Rot(a, 2) ^ Rot(a, 13) ^ Rot(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
    }
};

// A sink that keeps what the output writes.
int MFR_CALL Keep(const char *bytes, size_t n, void *user) {
    static_cast<std::string *>(user)->append(bytes, n);
    return 1;
}

}  // namespace

std::string Sha256Base64(std::string_view bytes) {
    Sha256 s;
    const uint64_t bits = static_cast<uint64_t>(bytes.size()) * 8;
    std::string padded(bytes);
    padded.push_back(static_cast<char>(0x80));
    while (padded.size() % 64 != 56) padded.push_back(0);
    for (int k = 7; k >= 0; --k) padded.push_back(static_cast<char>(bits >> (8 * k)));
    for (size_t i = 0; i < padded.size(); i += 64) s.Block(reinterpret_cast<const uint8_t *>(padded.data() + i));
    uint8_t digest[32];
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8_t>(s.h[i] >> (24 - 8 * k));
    std::string text;
    Out out(Keep, &text);
    out.Base64(digest, sizeof digest);
    out.Base64End();
    out.Flush();
    return text;
}

void PageHead(Out &out, const std::string &title) {
    out.Raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
            "style-src 'unsafe-inline'; script-src 'sha256-");
    out.Raw(Sha256Base64(kScript));
    out.Raw("'; base-uri 'none'; form-action 'none'\">\n"
            "<meta name=\"referrer\" content=\"no-referrer\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
    out.Esc(title);
    out.Raw("</title>\n<style>");
    out.Raw(kStyle);
    out.Raw("</style>\n</head>\n<body>\n<div id=\"cgmsvg-picture\">\n");
}

void PageTail(Out &out, const std::string &title) {
    out.Raw("</div>\n<div id=\"cgmsvg-panel\"><h1>");
    out.Esc(title);
    out.Raw("</h1><div id=\"cgmsvg-layer-box\" hidden><h2>Layers</h2><ul id=\"cgmsvg-layers\"></ul></div></div>\n"
            "<div id=\"cgmsvg-tip\" hidden></div>\n<script>");
    out.Raw(kScript);
    out.Raw("</script>\n</body>\n</html>\n");
}

bool SafeLink(std::string_view uri, std::string &safe) {
    safe.clear();
    while (!uri.empty() && static_cast<unsigned char>(uri.front()) <= 0x20) uri.remove_prefix(1);
    while (!uri.empty() && static_cast<unsigned char>(uri.back()) <= 0x20) uri.remove_suffix(1);
    if (uri.empty()) return false;
    // Browsers drop tabs and line breaks inside a link, which could hide a
    // scheme: a link holding a control character is no link.
    for (char c : uri)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    // A scheme is letters, digits, + - . before a ':' that comes before any
    // '/', '?' or '#'.
    const unsigned char first = static_cast<unsigned char>(uri[0]);
    if ((first | 0x20) >= 'a' && (first | 0x20) <= 'z') {
        size_t k = 1;
        while (k < uri.size()) {
            const unsigned char c = static_cast<unsigned char>(uri[k]);
            const bool scheme_char = ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || (c >= '0' && c <= '9') ||
                                     c == '+' || c == '-' || c == '.';
            if (!scheme_char) break;
            ++k;
        }
        if (k < uri.size() && uri[k] == ':') {
            std::string scheme;
            for (size_t i = 0; i < k; ++i) scheme.push_back(static_cast<char>(uri[i] | 0x20));
            if (scheme != "http" && scheme != "https" && scheme != "mailto") return false;
        }
    }
    for (char c : uri) {
        if (c == ' ') safe += "%20";
        else safe.push_back(c);
    }
    return true;
}

std::string LinkTarget(std::string_view behaviour) {
    if (behaviour == "_blank" || behaviour == "_parent" || behaviour == "_top") return std::string(behaviour);
    if (behaviour.empty() || behaviour[0] == '_' || behaviour.size() > 64) return "";
    for (size_t i = 0; i < behaviour.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(behaviour[i]);
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        if (!(letter || (i && ((c >= '0' && c <= '9') || c == '_' || c == '-')))) return "";
    }
    return std::string(behaviour);
}

}  // namespace mfr::svg
