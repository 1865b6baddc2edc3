// System queries: fonts, reduced motion, opening URLs; the platform Qt starts on.

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <cstdlib>

#include "shell_support.hpp"

namespace vyr::xaml {
// Questions put to the system are checked here: the installed fonts, the reduced motion setting,
// which addresses may be opened, and whether Qt would try Wayland first. The font list arrives as
// one text that split takes apart, and opened addresses are caught by a QObject registered with Qt
// in place of the desktop. The weight and platform tests are plain tables that need no
// application, while the font and address tests make sure of one first.
int listed_face_weight(int weight);
}

namespace {

// Qt calls the slot by its name, so the class needs Q_OBJECT, and the moc output included at the
// end of the file.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

// Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
// The result therefore has at least one entry, and fields[0] can be read without a check.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return pieces;
        start = at + 1;
    }
}

}  // namespace

TEST(SystemQueries, FontListGroupsFacesWithWeightAndItalicFields) {
    ASSERT_TRUE(vyr::xaml::ensure_application());
    char* list = vyr_xaml_font_families();
    ASSERT_NE(list, nullptr);
    std::string text(list);
    // The caller owns the list and releases it with free, after the text has been copied.
    std::free(list);
    ASSERT_FALSE(text.empty()) << "no fonts installed";
    // The character 0x1e separates families and 0x1f separates fields within one. A separator
    // after the last family would give an empty piece and fail the name check.
    for (const std::string& family : split(text, '\x1e')) {
        std::vector<std::string> fields = split(family, '\x1f');
        ASSERT_FALSE(fields[0].empty());
        // A name is followed by three fields for each face, so a family with two faces has seven
        // fields and (7 - 1) % 3 is 0.
        ASSERT_EQ((fields.size() - 1) % 3, 0u) << family;
        for (std::size_t i = 1; i < fields.size(); i += 3) {
            // atoi gives 0 for text that is no number, which the range check then refuses.
            int weight = std::atoi(fields[i + 1].c_str());
            EXPECT_TRUE(weight >= 100 && weight <= 900 && weight % 100 == 0) << family << " " << fields[i + 1];
            EXPECT_TRUE(fields[i + 2] == "0" || fields[i + 2] == "1") << family;
        }
    }
}

TEST(SystemQueries, FaceWeightsRoundToTheNearestHundredWithinRange) {
    // Halves go up, so 350 becomes 400 and 349 becomes 300. The result is then held within 100 to
    // 900, which lifts 0 and 1 to 100 and lowers 1000 to 900.
    const std::pair<int, int> cases[] = {{350, 400}, {349, 300},  {949, 900}, {1, 100},
                                         {0, 100},   {1000, 900}, {700, 700}};
    for (const auto& [weight, listed] : cases) {
        EXPECT_EQ(vyr::xaml::listed_face_weight(weight), listed) << weight;
    }
}

TEST(SystemQueries, ReduceMotionFollowsTheEnvironment) {
    // Only the exact text "1" turns it on. The null case stands last, so the variable is left
    // unset afterwards.
    const std::pair<const char*, int32_t> cases[] = {{"1", 1}, {"0", 0}, {"true", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& [value, expected] : cases) {
        if (value) setenv("VYR_REDUCE_MOTION", value, 1);
        else unsetenv("VYR_REDUCE_MOTION");
        EXPECT_EQ(vyr_xaml_reduce_motion(), expected) << (value ? value : "(unset)");
    }
}

TEST(SystemQueries, OnlyWebAndMailAddressesAreOpened) {
    ASSERT_TRUE(vyr::xaml::ensure_application());
    UrlCatcher catcher;
    // The refused schemes get a handler too: an address let through by mistake then shows up in
    // the list instead of starting a program.
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "ftp", "vyr-resource", "data"}) {
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    }
    const char* urls[] = {
        "https://example.com/a?b=1",
        "http://example.com",
        "mailto:someone@example.com",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "ftp://example.com/x",
        "vyr-resource://app/x",
        "data:text/plain,hi",
        "not a url",
        "https://",
        "",
        nullptr,
    };
    for (const char* url : urls) vyr_xaml_open_url(url);
    EXPECT_EQ(catcher.opened,
              (QStringList{"https://example.com/a?b=1", "http://example.com", "mailto:someone@example.com"}));
    // The handlers hold for the whole process and name the local catcher, so they are taken away
    // before it goes out of scope.
    for (const char* scheme : {"http", "https", "mailto", "file", "javascript", "ftp", "vyr-resource", "data"}) {
        QDesktopServices::unsetUrlHandler(scheme);
    }
}

// Qt tries Wayland first when QT_QPA_PLATFORM names it first, or, without that
// variable, when the session is a Wayland one.
TEST(WaylandStart, ThePlatformQtTriesFirstDecidesWhetherTheCompositorIsAsked) {
    struct Case {
        const char* platform;
        const char* wayland_display;
        const char* session_type;
        bool wayland_first;
    };
    // A platform text that is not empty decides alone, by its first name: "xcb;wayland" is false
    // even in a Wayland session. An empty one counts as unset, and then a non-empty display name
    // or the session type "wayland" is enough.
    const Case cases[] = {
        // clang-format off
        {"wayland", nullptr, nullptr, true},        {"wayland-egl", nullptr, nullptr, true},
        {"wayland;xcb", nullptr, "x11", true},      {"xcb;wayland", "wayland-0", "wayland", false},
        {"offscreen", "wayland-0", nullptr, false}, {"", "wayland-1", nullptr, true},
        {nullptr, nullptr, "wayland", true},        {nullptr, nullptr, "x11", false},
        {nullptr, "", nullptr, false},              {nullptr, nullptr, nullptr, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vyr::xaml::wayland_platform_first(c.platform, c.wayland_display, c.session_type), c.wayland_first)
            << (c.platform ? c.platform : "(unset)") << " / " << (c.wayland_display ? c.wayland_display : "(unset)")
            << " / " << (c.session_type ? c.session_type : "(unset)");
    }
}

#include "system_test.moc"
