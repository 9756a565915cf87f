#include "format.h"

#include <cmath>
#include <cstdlib>

namespace cgmtool {

std::string RealText(double value) {
    char buf[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, value);
        if (std::strtod(buf, nullptr) == value) break;
    }
    std::string s = buf;
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

std::string Quoted(const char *text, unsigned long length) {
    std::string out = "\"";
    for (unsigned long i = 0; i < length; ++i) {
        if (text[i] == '"') out += '"';
        out += text[i];
    }
    return out + "\"";
}

std::string Json(const std::string &text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {

std::string Number(const MFR_Value &v, int which) {
    if (v.i[1] == 1) return RealText(v.r[which]);
    return std::to_string(which == 0 ? v.i[0] : v.i[2]);
}

// The integers of packed cell rows (each row padded to 16 bits).
void CellTokens(const MFR_Value &v, std::string &out) {
    const long long nx = v.i[0], ny = v.i[1], bits = v.i[2];
    const long long per_row = nx * (v.i[3] ? 3 : 1);
    if (bits <= 0 || bits > 32 || per_row <= 0 || !v.text) return;
    const unsigned long long row_bytes = (static_cast<unsigned long long>(per_row) * static_cast<unsigned long long>(bits) + 15) / 16 * 2;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(v.text);
    for (long long y = 0; y < ny; ++y) {
        if (static_cast<unsigned long long>(y + 1) * row_bytes > v.length) return;
        const unsigned char *row = p + static_cast<unsigned long long>(y) * row_bytes;
        for (long long k = 0; k < per_row; ++k) {
            out += ' ';
            out += std::to_string(CellField(row, static_cast<unsigned long long>(k * bits), static_cast<int>(bits)));
        }
    }
}

}  // namespace

std::string ValuesText(const std::vector<MFR_Value> &values) {
    std::string out;
    // Records: the members' tokens of each level go inside a quoted string,
    // opened at the record and closed when its depth is left.
    std::vector<int> open;  // depths of the records opened
    std::vector<std::string> parts;
    auto target = [&]() -> std::string & { return parts.empty() ? out : parts.back(); };
    auto close_to = [&](int depth) {
        while (!open.empty() && open.back() >= depth) {
            std::string inner = parts.back();
            parts.pop_back();
            open.pop_back();
            target() += ' ' + Quoted(inner.data(), inner.size());
        }
    };
    bool list_open = false;
    // The binary element list's count stands before its entries: the clear
    // text has none.
    size_t first = 0;
    if (values.size() > 1 && values[0].kind == MFR_VALUE_INT && values[1].kind == MFR_VALUE_ELEMENT) first = 1;
    for (size_t n = first; n < values.size(); ++n) {
        const MFR_Value &v = values[n];
        // A record at depth d holds its members at d and their elements
        // deeper; anything else at d or above closes it.
        while (!open.empty() && (open.back() > v.depth || (open.back() == v.depth && v.kind != MFR_VALUE_MEMBER)))
            close_to(open.back());
        std::string &t = target();
        switch (v.kind) {
            case MFR_VALUE_INT: case MFR_VALUE_COLOUR_INDEX: t += ' ' + std::to_string(v.i[0]); break;
            case MFR_VALUE_REAL: t += ' ' + RealText(v.r[0]); break;
            case MFR_VALUE_ENUM:
                t += ' ';
                t += v.text ? std::string(v.text, v.length) : std::to_string(v.i[0]);
                break;
            case MFR_VALUE_STRING: t += ' ' + Quoted(v.text ? v.text : "", v.length); break;
            case MFR_VALUE_VDC: case MFR_VALUE_VC: t += ' ' + Number(v, 0); break;
            case MFR_VALUE_POINT: t += ' ' + Number(v, 0) + ' ' + Number(v, 1); break;
            case MFR_VALUE_COLOUR:
                for (int c = 0; c < v.count; ++c) t += ' ' + std::to_string(v.i[c]);
                break;
            case MFR_VALUE_SDR:
                open.push_back(v.depth);
                parts.emplace_back();
                break;
            case MFR_VALUE_MEMBER: t += ' ' + std::to_string(v.i[0]) + ' ' + std::to_string(v.i[1]); break;
            case MFR_VALUE_CELLS: CellTokens(v, t); break;
            case MFR_VALUE_DATA: {
                static const char kHex[] = "0123456789ABCDEF";
                std::string hex;
                for (unsigned long k = 0; k < v.length; ++k) {
                    const unsigned char c = static_cast<unsigned char>(v.text[k]);
                    hex += kHex[c >> 4];
                    hex += kHex[c & 15];
                }
                t += " % " + std::to_string(v.length) + " bytes " + hex.substr(0, 64) + (hex.size() > 64 ? "..." : "") + " %";
                break;
            }
            case MFR_VALUE_ELEMENT: {
                // The entries of the element list: one quoted run of names.
                const char *name = MFR_ElementKeyword(v.i[2]);
                std::string word = name ? name : "?";
                const size_t at = t.rfind(" \"");
                if (at != std::string::npos && at + 2 < t.size() && t.back() == '"' && list_open)
                    t.insert(t.size() - 1, " " + word);
                else
                    t += " \"" + word + "\"";
                list_open = true;
                break;
            }
            default: break;
        }
    }
    close_to(-1);
    return out;
}

namespace {

const char *DataTypeName(int type) {
    static const char *const kNames[] = {"?",  "SDR", "CI",   "CD",  "N",   "E",    "I",  "?",
                                         "IF8", "IF16", "IF32", "IX", "R",   "S",    "SF", "VC",
                                         "VDC", "CCO", "UI8",  "UI32", "BS", "CL",   "UI16"};
    return type >= 0 && type <= 22 ? kNames[type] : "?";
}

// One element of a member, as a token (strings quoted) or a JSON value.
std::string ElementToken(const MFR_Value &v, bool json) {
    switch (v.kind) {
        case MFR_VALUE_STRING: {
            const std::string text(v.text ? v.text : "", v.length);
            return json ? Json(text) : Quoted(text.data(), text.size());
        }
        case MFR_VALUE_REAL: return RealText(v.r[0]);
        case MFR_VALUE_VDC: case MFR_VALUE_VC: return v.i[1] ? RealText(v.r[0]) : std::to_string(v.i[0]);
        case MFR_VALUE_COLOUR: {
            std::string out = json ? "[" : "(";
            for (int c = 0; c < v.count; ++c) out += (c ? json ? "," : " " : "") + std::to_string(v.i[c]);
            return out + (json ? "]" : ")");
        }
        default: return std::to_string(v.i[0]);
    }
}

// The members at `depth` from values[k], into `out`.
void Members(const std::vector<MFR_Value> &values, size_t &k, int depth, bool json, std::string &out) {
    bool first_member = true;
    while (k < values.size() && values[k].kind == MFR_VALUE_MEMBER && values[k].depth == depth) {
        const MFR_Value &m = values[k++];
        out += first_member ? "" : json ? "," : "; ";
        first_member = false;
        out += json ? std::string("{\"type\":\"") + DataTypeName(m.i[0]) + "\",\"values\":[" : DataTypeName(m.i[0]);
        bool first = true;
        while (k < values.size() && values[k].depth > depth) {
            const MFR_Value &v = values[k];
            out += first ? (json ? "" : " ") : (json ? "," : " ");
            first = false;
            if (v.kind == MFR_VALUE_SDR) {
                ++k;
                out += "[";
                Members(values, k, v.depth, json, out);
                out += "]";
                continue;
            }
            out += ElementToken(v, json);
            ++k;
        }
        if (json) out += "]}";
    }
}

}  // namespace

std::string MembersText(const std::vector<MFR_Value> &record) {
    std::string out;
    size_t k = !record.empty() && record[0].kind == MFR_VALUE_SDR ? 1 : 0;
    Members(record, k, record.empty() ? 0 : record[0].depth, false, out);
    return out;
}

std::string MembersJson(const std::vector<MFR_Value> &record) {
    std::string out = "[";
    size_t k = !record.empty() && record[0].kind == MFR_VALUE_SDR ? 1 : 0;
    Members(record, k, record.empty() ? 0 : record[0].depth, true, out);
    return out + "]";
}

}  // namespace cgmtool
