// Times the reactive core on a graph of 1,000 signals feeding 10,000 effects in
// three levels, and the same graph built with Qt's property bindings.
//
// Level 1 (1,000) and level 2 (1,000) each read two values of the level below
// and publish their sum; level 3 (8,000) reads two level-2 values and adds their
// sum to a checksum. Here a level-1/2 node is an effect writing a signal, in Qt
// a bound QProperty; a leaf is an effect, in Qt a bound QProperty with a
// notifier. Each round writes 100 sources in one batch (Qt: one property update
// group) and lets the change propagate. Every write changes its value, so Qt's
// equality check never skips work that the runtime does.
//
//   vyr-bench-reactive [rounds]
// prints per-round times of both and, last, "ratio <qt time / vyr time>".

#include <QtCore/QProperty>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vyr/reactive/effect.hpp"
#include "vyr/reactive/signal.hpp"

namespace {

constexpr int kSources = 1000;
constexpr int kLevel1 = 1000;
constexpr int kLevel2 = 1000;
constexpr int kLeaves = 8000;
constexpr int kWritesPerRound = 100;
constexpr int kWarmupRounds = 20;
constexpr int kBlockRounds = 25;

struct Topology {
    std::vector<std::pair<int, int>> l1, l2, leaf;
    // Sources written in each round, and the values written.
    std::vector<std::vector<int>> round_writes;
};

Topology make_topology(int rounds) {
    std::mt19937 random(20240613);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Topology t;
    for (int i = 0; i < kLevel1; ++i) t.l1.emplace_back(pick(kSources), pick(kSources));
    for (int i = 0; i < kLevel2; ++i) t.l2.emplace_back(pick(kLevel1), pick(kLevel1));
    for (int i = 0; i < kLeaves; ++i) t.leaf.emplace_back(pick(kLevel2), pick(kLevel2));
    std::vector<int> all(kSources);
    for (int i = 0; i < kSources; ++i) all[i] = i;
    for (int r = 0; r < rounds; ++r) {
        std::shuffle(all.begin(), all.end(), random);
        t.round_writes.emplace_back(all.begin(), all.begin() + kWritesPerRound);
    }
    return t;
}

using Clock = std::chrono::steady_clock;

struct Result {
    std::vector<double> round_us;
    std::uint64_t checksum = 0;
};

// Source value written in round r: grows every round, so each write is a change.
int value_for(int round, int source) { return (round + 1) * 1000 + source; }

// The graph on the reactive runtime.
class VyrGraph {
public:
    explicit VyrGraph(const Topology& t) {
        namespace vr = vyr::reactive;
        for (int i = 0; i < kSources; ++i) s_.push_back(vr::signal_new_core_a(i));
        for (int i = 0; i < kLevel1; ++i) m1_.push_back(vr::signal_new_core_a(0));
        for (int i = 0; i < kLevel2; ++i) m2_.push_back(vr::signal_new_core_a(0));
        for (int i = 0; i < kLevel1; ++i) {
            auto [a, b] = t.l1[i];
            vr::reactive_create_effect([out = m1_[i], x = s_[a], y = s_[b]] { out.set(x.get() + y.get()); });
        }
        for (int i = 0; i < kLevel2; ++i) {
            auto [a, b] = t.l2[i];
            vr::reactive_create_effect([out = m2_[i], x = m1_[a], y = m1_[b]] { out.set(x.get() + y.get()); });
        }
        vr::reactive_drain();
        for (int i = 0; i < kLeaves; ++i) {
            auto [a, b] = t.leaf[i];
            vr::reactive_create_effect(
                [this, x = m2_[a], y = m2_[b]] { checksum += static_cast<std::uint64_t>(x.get() + y.get()); });
        }
        vr::reactive_drain();
        checksum = 0;
    }

    void round(int r, const std::vector<int>& writes) {
        namespace vr = vyr::reactive;
        vr::reactive_batch_core_a([&] {
            for (int src : writes) s_[src].set(value_for(r, src));
        });
        vr::reactive_drain();
    }

    std::uint64_t checksum = 0;

private:
    std::vector<vyr::reactive::Signal<int>> s_, m1_, m2_;
};

// The same graph on Qt's property bindings.
class QtGraph {
public:
    explicit QtGraph(const Topology& t)
        : s_(std::make_unique<QProperty<int>[]>(kSources)), m1_(std::make_unique<QProperty<int>[]>(kLevel1)),
          m2_(std::make_unique<QProperty<int>[]>(kLevel2)), leaf_(std::make_unique<QProperty<int>[]>(kLeaves)) {
        for (int i = 0; i < kSources; ++i) s_[i].setValue(i);
        for (int i = 0; i < kLevel1; ++i) {
            QProperty<int>* x = &s_[t.l1[i].first];
            QProperty<int>* y = &s_[t.l1[i].second];
            m1_[i].setBinding([x, y] { return x->value() + y->value(); });
        }
        for (int i = 0; i < kLevel2; ++i) {
            QProperty<int>* x = &m1_[t.l2[i].first];
            QProperty<int>* y = &m1_[t.l2[i].second];
            m2_[i].setBinding([x, y] { return x->value() + y->value(); });
        }
        notifiers_.reserve(kLeaves);
        for (int i = 0; i < kLeaves; ++i) {
            QProperty<int>* x = &m2_[t.leaf[i].first];
            QProperty<int>* y = &m2_[t.leaf[i].second];
            QProperty<int>* self = &leaf_[i];
            self->setBinding([x, y] { return x->value() + y->value(); });
            notifiers_.push_back(
                self->addNotifier([this, self] { checksum += static_cast<std::uint64_t>(self->value()); }));
        }
        checksum = 0;
    }

    void round(int r, const std::vector<int>& writes) {
        Qt::beginPropertyUpdateGroup();
        for (int src : writes) s_[src].setValue(value_for(r, src));
        Qt::endPropertyUpdateGroup();
    }

    std::uint64_t checksum = 0;

private:
    std::unique_ptr<QProperty<int>[]> s_, m1_, m2_, leaf_;
    std::vector<QPropertyNotifier> notifiers_;
};

template <class Graph>
double timed_round(Graph& g, int r, const std::vector<int>& writes) {
    auto start = Clock::now();
    g.round(r, writes);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Summary {
    double median, mean, min;
};

Summary summarize(std::vector<double> us) {
    us.erase(us.begin(), us.begin() + std::min<std::size_t>(kWarmupRounds, us.size() / 2));
    double sum = 0;
    for (double v : us) sum += v;
    std::sort(us.begin(), us.end());
    return Summary{us[us.size() / 2], sum / static_cast<double>(us.size()), us.front()};
}

std::string number(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 300;
    if (argc > 1) {
        int parsed = 0;
        auto [end, ec] = std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), parsed);
        if (ec != std::errc() || *end != '\0' || parsed <= kWarmupRounds) {
            std::fprintf(stderr, "usage: vyr-bench-reactive [rounds > %d]\n", kWarmupRounds);
            return 2;
        }
        rounds = parsed;
    }
    Topology t = make_topology(rounds);
    VyrGraph vyr_graph(t);
    QtGraph qt_graph(t);
    // Blocks of rounds alternate between the two, so both see the same load on
    // a shared machine while each runs with its own data in cache.
    Result ours, peer;
    for (int first = 0; first < rounds; first += kBlockRounds) {
        const int end = std::min(rounds, first + kBlockRounds);
        for (int r = first; r < end; ++r) ours.round_us.push_back(timed_round(vyr_graph, r, t.round_writes[r]));
        for (int r = first; r < end; ++r) peer.round_us.push_back(timed_round(qt_graph, r, t.round_writes[r]));
    }
    ours.checksum = vyr_graph.checksum;
    peer.checksum = qt_graph.checksum;
    if (ours.checksum != peer.checksum) {
        std::fprintf(stderr, "the two graphs disagree: checksum %llu against %llu\n",
                     static_cast<unsigned long long>(ours.checksum), static_cast<unsigned long long>(peer.checksum));
        return 1;
    }
    Summary a = summarize(ours.round_us);
    Summary b = summarize(peer.round_us);
    std::printf("graph: %d signals, %d effects in 3 levels, %d writes per round, %d rounds (%d warm-up)\n", kSources,
                kLevel1 + kLevel2 + kLeaves, kWritesPerRound, rounds, kWarmupRounds);
    std::printf("checksum %llu (both)\n", static_cast<unsigned long long>(ours.checksum));
    std::printf("vyr-reactive round: median %s us, mean %s us, min %s us\n", number(a.median).c_str(),
                number(a.mean).c_str(), number(a.min).c_str());
    std::printf("qt-qproperty round: median %s us, mean %s us, min %s us\n", number(b.median).c_str(),
                number(b.mean).c_str(), number(b.min).c_str());
    std::printf("ratio %s\n", number(b.median / a.median).c_str());
    return 0;
}
