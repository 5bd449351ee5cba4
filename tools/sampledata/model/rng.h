#pragma once
// The generator behind the simulated season and the demo data: the same seed gives the same
// numbers on every platform, so distributions are written out here rather than taken from <random>.
#include <QtGlobal>

#include <initializer_list>
#include <iterator>
#include <numeric>

namespace ts::model {

// splitmix64: small, fast and the same everywhere. Distributions are written out by hand.
class Rng {
public:
    // The seed is mixed first: seeds n and n + 1 would otherwise start the same stream one step
    // apart, and the rejection loops below would soon bring the two in step.
    explicit Rng(quint64 seed) : m_state(mix(seed ^ 0x2545F4914F6CDD1Dull)) {}
    quint64 next() { return mix(m_state += 0x9E3779B97F4A7C15ull); }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    int between(int lo, int hi) { return lo + int(next() % quint64(hi - lo + 1)); } // inclusive
    bool chance(double p) { return unit() < p; }
    // Irwin-Hall: the sum of twelve uniforms less six, close to a standard normal.
    double normal()
    {
        double s = 0;
        for (int i = 0; i < 12; ++i)
            s += unit();
        return s - 6.0;
    }
    // Index drawn with the given weights.
    int weighted(std::initializer_list<double> weights)
    {
        const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
        double x = unit() * total;
        int i = 0;
        for (double w : weights) {
            if (x < w)
                return i;
            x -= w;
            ++i;
        }
        return int(weights.size()) - 1;
    }
    // One element of a vector, array or span.
    template <class C> const auto& pick(const C& v) { return v[size_t(between(0, int(std::size(v)) - 1))]; }

private:
    static quint64 mix(quint64 z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    quint64 m_state;
};

} // namespace ts::model
