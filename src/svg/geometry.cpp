// The curves of ISO/IEC 8632-1 as SVG path data: circular and elliptical
// arcs (cubic Bezier pieces, exact to 3e-4 of the radius), B-splines and
// hyperbolic arcs (polylines).
#include <algorithm>
#include <cmath>

#include "svg/svg.h"

namespace mfr::svg {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Cross(Pt a, Pt b) { return a.x * b.y - a.y * b.x; }

}  // namespace

void Point(Out &out, const Map &map, Pt p) {
    const Pt q = map(p);
    out.Num(q.x);
    out.Ch(',');
    out.Num(q.y);
}

void Arc(Out &out, const Map &map, Pt c, Pt a, Pt b, double t0, double t1, bool move) {
    auto at = [&](double t) { return c + std::cos(t) * a + std::sin(t) * b; };
    auto slope = [&](double t) { return -std::sin(t) * a + std::cos(t) * b; };
    out.Ch(move ? 'M' : 'L');
    Point(out, map, at(t0));
    const double span = t1 - t0;
    if (!std::isfinite(span)) return;  // an angle of no number (a file's NaN or infinity)
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(span) / (kPi / 2) - 1e-9)));
    const double step = span / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double s = t0 + i * step, e = s + step;
        out.Ch('C');
        Point(out, map, at(s) + k * slope(s));
        out.Ch(' ');
        Point(out, map, at(e) - k * slope(e));
        out.Ch(' ');
        Point(out, map, at(e));
    }
}

bool CircleThrough(Pt p1, Pt p2, Pt p3, Pt &centre) {
    const Pt a = p2 - p1, b = p3 - p1;
    const double d = 2 * Cross(a, b);
    const double scale = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(b.x), std::fabs(b.y)});
    if (scale == 0 || std::fabs(d) <= 1e-12 * scale * scale) return false;
    const double aa = a.x * a.x + a.y * a.y, bb = b.x * b.x + b.y * b.y;
    centre = p1 + Pt{(b.y * aa - a.y * bb) / d, (a.x * bb - b.x * aa) / d};
    return true;
}

double ParameterOf(Pt a, Pt b, Pt v) {
    // v = alpha a + beta b
    const double det = Cross(a, b);
    if (det == 0) return std::atan2(v.y, v.x);
    const double alpha = Cross(v, b) / det, beta = Cross(a, v) / det;
    return std::atan2(beta, alpha);
}

void Axes(Pt a, Pt b, double &rx, double &ry, double &degrees) {
    // The axes of M M^T, M the matrix of columns a and b.
    const double p = a.x * a.x + b.x * b.x, q = a.x * a.y + b.x * b.y, r = a.y * a.y + b.y * b.y;
    const double mean = (p + r) / 2, diff = std::sqrt(std::max(0.0, (p - r) * (p - r) / 4 + q * q));
    rx = std::sqrt(std::max(0.0, mean + diff));
    ry = std::sqrt(std::max(0.0, mean - diff));
    degrees = 0.5 * std::atan2(2 * q, p - r) * 180 / kPi;
}

namespace {

// The point of the (rational) B-spline at t, by de Boor's algorithm, over
// the span [knots[s], knots[s+1]).
Pt DeBoor(int order, const std::vector<Pt> &points, const std::vector<double> &knots,
          const std::vector<double> &weights, size_t s, double t) {
    const int degree = order - 1;
    Pt d[16];
    double w[16];
    for (int j = 0; j <= degree; ++j) {
        const size_t i = s - static_cast<size_t>(degree) + static_cast<size_t>(j);
        w[j] = weights.empty() ? 1.0 : weights[i];
        d[j] = w[j] * points[i];
    }
    for (int r = 1; r <= degree; ++r)
        for (int j = degree; j >= r; --j) {
            const size_t i = s - static_cast<size_t>(degree) + static_cast<size_t>(j);
            const double span = knots[i + static_cast<size_t>(order - r)] - knots[i];
            const double alpha = span == 0 ? 0 : (t - knots[i]) / span;
            d[j] = (1 - alpha) * d[j - 1] + alpha * d[j];
            w[j] = (1 - alpha) * w[j - 1] + alpha * w[j];
        }
    return w[degree] == 0 ? d[degree] : (1 / w[degree]) * d[degree];
}

}  // namespace

void Spline(Out &out, const Map &map, int order, const std::vector<Pt> &points, const std::vector<double> &knots,
            const std::vector<double> &weights, double t0, double t1) {
    const size_t n = points.size();
    if (order < 2 || order > 16 || n < static_cast<size_t>(order) || knots.size() != n + static_cast<size_t>(order))
        return;
    const size_t first = static_cast<size_t>(order - 1), last = n - 1;  // spans [knots[s], knots[s+1])
    const double lo = std::max(t0, knots[first]), hi = std::min(t1, knots[last + 1]);
    if (!(hi > lo)) return;
    constexpr int kPerSpan = 16;
    bool started = false;
    for (size_t s = first; s <= last; ++s) {
        const double a = std::max(lo, knots[s]), b = std::min(hi, knots[s + 1]);
        if (!(b > a)) continue;
        for (int k = started ? 1 : 0; k <= kPerSpan; ++k) {
            const double t = a + (b - a) * k / kPerSpan;
            out.Ch(started || k ? 'L' : 'M');
            Point(out, map, DeBoor(order, points, knots, weights, s, std::min(t, b)));
        }
        started = true;
    }
}

bool Hyperbola(Out &out, const Map &map, Pt c, Pt a, Pt b, Pt v0, Pt v1) {
    const double det = Cross(a, b);
    if (det == 0) return false;
    auto parameter = [&](Pt v, double &t) {
        const double alpha = Cross(v, b) / det, beta = Cross(a, v) / det;
        if (alpha <= 0 || std::fabs(beta) >= alpha) return false;
        t = std::atanh(beta / alpha);
        return true;
    };
    double t0, t1;
    if (!parameter(v0, t0) || !parameter(v1, t1)) return false;
    constexpr int kPieces = 64;
    for (int k = 0; k <= kPieces; ++k) {
        const double t = t0 + (t1 - t0) * k / kPieces;
        out.Ch(k ? 'L' : 'M');
        Point(out, map, c + std::cosh(t) * a + std::sinh(t) * b);
    }
    return true;
}

}  // namespace mfr::svg
