// Formats a message with a plural selector, a number and a text variable one
// million times per locale, then has the reference JavaScript formatter do the
// same (node peer.mjs) and compares. Last line: "ratio <peer time / our time>".

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "vyr/l10n/catalog.hpp"

namespace {

constexpr const char* BenchDir = VYR_BENCH_L10N_DIR;
// The peer's output lines are matched to these by position, so it has to report the locales in
// this order.
const std::array<const char*, 2> Locales = {"en", "fr"};
const std::vector<double> Samples = {0, 1, 2, 1234};

// A file that can't be opened gives an empty string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string format_once(std::string_view locale, double count) {
    vyr::l10n::FluentArgs args;
    args.reserve(2);
    args.set("count", vyr::l10n::fluent_number(count));
    args.set("name", std::string("Anna"));
    return vyr::l10n::l10n_lookup("new-messages", locale, args);
}

// Counts run from 0 to 1999 and start over, so the plural form and the digits vary. The summed
// size gives the loop a result that main() prints, which keeps the formatting from being dropped
// as unused work.
std::size_t run(std::string_view locale, long iterations) {
    std::size_t size = 0;
    for (long i = 0; i < iterations; ++i) size += format_once(locale, static_cast<double>(i % 2000)).size();
    return size;
}

std::string run_peer(long iterations) {
    std::string samples;
    for (double s : Samples) samples += (samples.empty() ? "" : ",") + fmt::format("{}", s);
    // The samples are joined by commas without spaces, so the shell passes them on as one
    // argument.
    std::string cmd = fmt::format("cd '{}' && node peer.mjs {} {}", BenchDir, iterations, samples);
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
    // popen() succeeds once a shell starts, so a missing node or a failed cd shows up here as a
    // nonzero exit status. main() takes the empty string to mean that the peer did not run.
    if (pclose(pipe) != 0) return {};
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    long iterations = 1000000;
    bool peer_wanted = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // At least 1, because the times are divided by it.
        if (a == "--iterations" && i + 1 < argc) iterations = std::max(1L, std::stol(argv[++i]));
        else if (a == "--no-peer") peer_wanted = false;
    }

    std::vector<vyr::l10n::CatalogSource> catalogs;
    for (const char* l : Locales) catalogs.push_back({l, read_file(fmt::format("{}/catalog/{}.ftl", BenchDir, l))});
    vyr::l10n::l10n_install_catalogs(catalogs, "en");

    double ours_ns = 0;
    std::vector<std::vector<std::string>> our_samples;
    for (const char* locale : Locales) {
        run(locale, 20000);  // warm the caches
        auto start = std::chrono::steady_clock::now();
        std::size_t size = run(locale, iterations);
        double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        ours_ns += ns;
        std::cout << fmt::format("vyr    {}: {:.1f} ns per message ({} bytes)\n", locale, ns / iterations, size);
        std::vector<std::string> texts;
        for (double s : Samples) texts.push_back(format_once(locale, s));
        our_samples.push_back(std::move(texts));
    }

    if (!peer_wanted) return 0;
    std::string peer = run_peer(iterations);
    if (peer.empty()) {
        std::cerr << "vyr-bench-l10n: the peer did not run (node and `npm ci` in bench/l10n are needed)\n";
        return 1;
    }
    double peer_ns = 0;
    int mismatches = 0;
    std::istringstream lines(peer);
    std::size_t index = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        // Each line must be a JSON object with locale, ns and samples, or parse() or at() throws.
        // ns is the time of the whole run, not of one message.
        auto j = nlohmann::json::parse(line);
        double ns = j.at("ns").get<double>();
        peer_ns += ns;
        std::cout << fmt::format("peer   {}: {:.1f} ns per message\n", j.at("locale").get<std::string>(),
                                 ns / iterations);
        auto texts = j.at("samples").get<std::vector<std::string>>();
        // Compares the texts by position. Lines beyond our locales are skipped here but still
        // counted, so the check after the loop rejects them.
        for (std::size_t k = 0; index < our_samples.size() && k < texts.size(); ++k) {
            if (texts[k] != our_samples[index][k]) {
                ++mismatches;
                std::cout << fmt::format("differs: vyr \"{}\" peer \"{}\"\n", our_samples[index][k], texts[k]);
            }
        }
        ++index;
    }
    if (index != Locales.size()) {
        std::cerr << "vyr-bench-l10n: unexpected peer output\n";
        return 1;
    }
    std::cout << fmt::format("same text as the peer: {}\n", mismatches == 0 ? "yes" : "no");
    // Divides sums over all locales: 400 and 600 ms here against 900 and 1100 ms for the peer give
    // 2.00, and above 1 the peer is the slower one.
    std::cout << fmt::format("ratio {:.2f}\n", peer_ns / ours_ns);
    // Differing texts fail the run even though the ratio has been printed.
    return mismatches == 0 ? 0 : 1;
}
