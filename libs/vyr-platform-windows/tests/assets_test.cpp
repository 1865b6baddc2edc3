/*
 * Checks how an asset name turns into a path or mapped bytes, by planting files in a temporary
 * install and asking the lookup functions for them. The fixture points the lookups at its own
 * executable folder and clears the environment roots, so a test starts with no root filled and
 * adds those it needs. The order tests fill the weakest root first and then stronger ones, so the
 * answer changes only if the new root ranks higher. Environment variables and the executable
 * folder are state of the whole process, which is why the fixture puts the folder back afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/process_testing.hpp"
#include "vyr/platform/assets.hpp"
#include "vyr/process/panic.hpp"

namespace {

namespace fs = std::filesystem;
using vyr::process::testing::write_file;

// A fake install: <root>/app/bin is the executable's folder; the environment roots are cleared.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A variable left set in the caller's shell would add a root ahead of the planted ones and
        // change the answers.
        for (const char* var : {"VYR_ASSET_ROOT", "VYR_PIECE_ASSET_ROOT", "VYR_IMAGE_ROOT", "VYR_VECTOR_RASTER_ROOT",
                                "VYR_VECTOR_XAML_ROOT"}) {
            env_.unset(var);
        }
        // Two levels deep, so that "../Resources" resolves to app/Resources, still inside the
        // temporary folder. The folder must exist, because the system resolves ".." only through a
        // real folder.
        exe_ = dir_ / "app/bin";
        fs::create_directories(exe_);
        previous_ = vyr::platform::exchange_executable_dir_for_tests(exe_);
    }
    // Hands back the value that SetUp received. Without it, later tests in the process would look
    // beside this test's executable folder.
    void TearDown() override { vyr::platform::exchange_executable_dir_for_tests(previous_); }

    vyr::process::testing::EnvGuard env_;
    vyr::process::testing::TempDir dir_;
    fs::path exe_;
    std::optional<fs::path> previous_;
};

TEST(ExecutableDirTest, IsTheFolderOfTheRunningProgram) {
    auto dir = vyr::platform::executable_dir();
    ASSERT_TRUE(dir);
    // Depends on the name of the test binary: renaming the build target means changing this string
    // too.
    EXPECT_TRUE(fs::exists(*dir / "vyr_platform_windows_tests"));
}

TEST_F(AssetsTest, AssetFolderFromTheEnvironmentWinsAndIsCanonical) {
    fs::create_directories(dir_ / "env/site");
    fs::create_directories(exe_ / "assets/site");
    // The detour through ".." makes the test meaningful: the result equals the canonical path only
    // if the lookup resolves it.
    env_.set("VYR_ASSET_ROOT", (dir_ / "env/../env").string());
    EXPECT_EQ(vyr::platform::asset_path("site"), fs::canonical(dir_ / "env/site"));
    env_.unset("VYR_ASSET_ROOT");
    EXPECT_EQ(vyr::platform::asset_path("site"), fs::canonical(exe_ / "assets/site"));
    EXPECT_EQ(vyr::platform::asset_path("missing"), std::nullopt);
}

TEST_F(AssetsTest, ExeRelativeAssetRootsInOrder) {
    const char* roots[] = {"../Resources/assets", "Resources/assets", "assets"};
    // Filling the roots from last to first, each newly filled root takes over.
    for (int i = 2; i >= 0; --i) {
        write_file(exe_ / roots[i] / "page/index.html", roots[i]);
        // The two lookups differ in form: the folder lookup returns a canonical path, while the
        // file lookup returns root and name simply joined, with ".." left in it.
        EXPECT_EQ(vyr::platform::asset_path("page"), fs::canonical(exe_ / roots[i] / "page")) << roots[i];
        EXPECT_EQ(vyr::platform::asset_file_path("page/index.html"), exe_ / roots[i] / "page/index.html") << roots[i];
    }
    // The three executable roots are still filled here, so this shows that an environment root
    // beats them. The next step shows that VYR_ASSET_ROOT in turn beats VYR_PIECE_ASSET_ROOT.
    env_.set("VYR_PIECE_ASSET_ROOT", (dir_ / "piece").string());
    write_file(dir_ / "piece/page/index.html", "piece");
    EXPECT_EQ(vyr::platform::asset_file_path("page/index.html"), dir_ / "piece/page/index.html");
    env_.set("VYR_ASSET_ROOT", (dir_ / "first").string());
    write_file(dir_ / "first/page/index.html", "first");
    EXPECT_EQ(vyr::platform::asset_file_path("page/index.html"), dir_ / "first/page/index.html");
}

TEST_F(AssetsTest, FolderLookupIgnoresFilesAndFileLookupAcceptsThem) {
    write_file(exe_ / "assets/thing", "a plain file");
    EXPECT_EQ(vyr::platform::asset_path("thing"), std::nullopt);
    EXPECT_EQ(vyr::platform::asset_file_path("thing"), exe_ / "assets/thing");
    fs::create_directories(exe_ / "assets/folder");
    EXPECT_EQ(vyr::platform::asset_file_path("folder"), exe_ / "assets/folder");  // any kind of entry
}

TEST_F(AssetsTest, ReadMappedGivesTheBytes) {
    write_file(exe_ / "assets/app.js", "console.log(1);\n");
    write_file(exe_ / "assets/empty.css", "");
    fs::create_directories(exe_ / "assets/dir");

    auto script = vyr::platform::asset_read_mapped("app.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->text(), "console.log(1);\n");
    vyr::platform::MappedAsset moved = std::move(*script);
    // The 15 visible characters and the line feed. The moved-to object keeps the size, and the
    // source must read as empty so that the two do not both hold the mapping.
    EXPECT_EQ(moved.size(), 16u);
    EXPECT_TRUE(script->empty());

    // An empty file is a success with null data and size 0. Callers must test the optional to
    // detect a missing file, not the data pointer.
    auto empty = vyr::platform::asset_read_mapped("empty.css");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(empty->data(), nullptr);

    EXPECT_FALSE(vyr::platform::asset_read_mapped("missing.js"));
    // A folder exists under that name but has no bytes to map, so it fails just like a missing
    // file.
    EXPECT_FALSE(vyr::platform::asset_read_mapped("dir"));
}

TEST_F(AssetsTest, ImageExtensionsAndRootOrder) {
    env_.set("VYR_IMAGE_ROOT", (dir_ / "img").string());
    // Empty files are enough, because the image lookup is judged by path alone.
    write_file(exe_ / "images/logo.png", "");
    write_file(exe_ / "images/logo.svg", "");
    EXPECT_EQ(vyr::platform::image_asset_path("logo"), exe_ / "images/logo.png");  // png before svg in one root

    write_file(dir_ / "img/logo.svg", "");
    EXPECT_EQ(vyr::platform::image_asset_path("logo"), dir_ / "img/logo.svg");         // an earlier root wins
    EXPECT_EQ(vyr::platform::image_asset_path("logo.png"), exe_ / "images/logo.png");  // no other extension tried

    // Had the lookup appended extensions to a name that already has one, "photo.jpg" would find
    // this file.
    write_file(dir_ / "img/photo.jpg.webp", "");
    EXPECT_EQ(vyr::platform::image_asset_path("photo.jpg"), std::nullopt);
}

TEST_F(AssetsTest, ImageRootsInOrder) {
    const char* exe_roots[] = {"../Resources/images", "../Resources/vectors/raster",
                               "../Resources/assets", "images",
                               "vectors/raster",      "assets"};
    // The gif from each earlier pass stays in place, so a pass succeeds only if the newly filled
    // root is searched before all those after it in the list.
    for (int i = 5; i >= 0; --i) {
        write_file(exe_ / exe_roots[i] / "icon.gif", "");
        EXPECT_EQ(vyr::platform::image_asset_path("icon"), exe_ / exe_roots[i] / "icon.gif") << exe_roots[i];
    }
    const char* env_roots[] = {"VYR_IMAGE_ROOT", "VYR_VECTOR_RASTER_ROOT", "VYR_ASSET_ROOT"};
    for (int i = 2; i >= 0; --i) {
        // The variable's own name serves as the folder name, which keeps the three roots apart.
        // The first pass also shows that the weakest environment root beats the filled executable
        // roots.
        fs::path root = dir_ / env_roots[i];
        env_.set(env_roots[i], root.string());
        write_file(root / "icon.bmp", "");
        EXPECT_EQ(vyr::platform::image_asset_path("icon"), root / "icon.bmp") << env_roots[i];
    }
}

TEST_F(AssetsTest, SuffixVariantsFallBackToThePlainName) {
    write_file(exe_ / "images/home.png", "");
    EXPECT_EQ(vyr::platform::image_asset_path("home__bold"), exe_ / "images/home.png");
    EXPECT_EQ(vyr::platform::image_asset_path("home__light"), exe_ / "images/home.png");
    // The images root is searched before assets, so trying both names root by root would still
    // return images/home.png.
    write_file(exe_ / "assets/home__bold.png", "");
    // The full name in any root comes before the plain name in any root.
    EXPECT_EQ(vyr::platform::image_asset_path("home__bold"), exe_ / "assets/home__bold.png");

    write_file(exe_ / "images/gear__bold.png", "");
    EXPECT_EQ(vyr::platform::image_asset_path("gear"), std::nullopt);  // never looks for a suffixed name
    // Cutting the suffix off "__bold" leaves an empty name, and an empty name plus ".png" would
    // match this file.
    write_file(exe_ / "images/.png", "");
    EXPECT_EQ(vyr::platform::image_asset_path("__bold"), std::nullopt);  // the suffix alone has no variant
}

TEST_F(AssetsTest, NamedImagesStayInsideTheirRoots) {
    env_.set("VYR_IMAGE_ROOT", (dir_ / "img").string());
    write_file(dir_ / "img/inside.png", "");
    write_file(dir_ / "img/sub/deep.png", "");
    write_file(dir_ / "secret/secret.png", "");
    // Three links for three outcomes: a file link that leaves the root, a folder link that leaves
    // it, and a link whose target is inside. What counts is where the target lies, not that it is
    // a link.
    fs::create_symlink(dir_ / "secret/secret.png", dir_ / "img/leak.png");
    fs::create_symlink(dir_ / "secret", dir_ / "img/out");
    fs::create_symlink(dir_ / "img/inside.png", dir_ / "img/alias.png");
    struct Case {
        std::string name;
        std::optional<fs::path> found;
    } cases[] = {
        {"inside", dir_ / "img/inside.png"},
        {"sub/deep.png", dir_ / "img/sub/deep.png"},
        {"sub/../inside.png", dir_ / "img/sub/../inside.png"},
        {"alias", dir_ / "img/alias.png"},  // a link that stays inside
        {"../secret/secret.png", std::nullopt},
        {"../secret/secret", std::nullopt},
        {(dir_ / "secret/secret.png").string(), std::nullopt},  // absolute
        {"leak", std::nullopt},
        {"out/secret.png", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(vyr::platform::image_asset_path(c.name), c.found) << c.name;
    // Unlike the lookup by name, this one takes a full path and returns the canonical target, so
    // the alias comes back as inside.png.
    EXPECT_EQ(vyr::platform::image_file_in_roots(dir_ / "img/sub/../alias.png"),
              fs::canonical(dir_ / "img/inside.png"));
    EXPECT_EQ(vyr::platform::image_file_in_roots(dir_ / "img/leak.png"), std::nullopt);
    EXPECT_EQ(vyr::platform::image_file_in_roots(dir_ / "img/../secret/secret.png"), std::nullopt);
    // Vector geometry is confined the same way.
    env_.set("VYR_VECTOR_XAML_ROOT", (dir_ / "vec").string());
    write_file(dir_ / "secret/x.xamlgeom", "M0 0");
    // The root has to exist, or "../secret/x" would fail merely because ".." cannot be resolved
    // through a missing folder.
    fs::create_directories(dir_ / "vec");
    EXPECT_EQ(vyr::platform::xaml_geometry_asset_path("../secret/x"), std::nullopt);
}

TEST_F(AssetsTest, MappingRefusesAPipeAtOnce) {
    env_.set("VYR_ASSET_ROOT", (dir_ / "env").string());
    // Made by hand, since mkfifo does not create parent folders.
    fs::create_directories(dir_ / "env");
    // Opening a pipe for reading normally blocks until a writer appears. There is no writer here,
    // so a plain blocking open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir_ / "env/pipe.css").c_str(), 0600), 0);
    EXPECT_FALSE(vyr::platform::asset_read_mapped("pipe.css"));
}

TEST_F(AssetsTest, VectorGeometryLookup) {
    write_file(exe_ / "vectors/xaml/save.xamlgeom", "M0 0");
    EXPECT_EQ(vyr::platform::xaml_geometry_asset_path("save"), exe_ / "vectors/xaml/save.xamlgeom");
    EXPECT_EQ(vyr::platform::xaml_geometry_asset_path("save__light"), exe_ / "vectors/xaml/save.xamlgeom");
    EXPECT_EQ(vyr::platform::xaml_geometry_asset_path("open"), std::nullopt);

    env_.set("VYR_VECTOR_XAML_ROOT", (dir_ / "vec").string());
    write_file(dir_ / "vec/save.xamlgeom", "M1 1");
    EXPECT_EQ(vyr::platform::xaml_geometry_asset_path("save"), dir_ / "vec/save.xamlgeom");
    fs::create_directories(dir_ / "vec/dir.xamlgeom");
    EXPECT_EQ(vyr::platform::xaml_geometry_asset_path("dir"), std::nullopt);  // files only
}

TEST_F(AssetsTest, NoExecutableFolderLeavesTheEnvironmentRoots) {
    // The returned folder is dropped on purpose of order: previous_ still holds the value from
    // before SetUp, and TearDown restores that one.
    vyr::platform::exchange_executable_dir_for_tests(fs::path("/nonexistent-vyr-exe-dir"));
    env_.set("VYR_ASSET_ROOT", (dir_ / "env").string());
    write_file(dir_ / "env/a.txt", "x");
    EXPECT_EQ(vyr::platform::asset_file_path("a.txt"), dir_ / "env/a.txt");
    EXPECT_EQ(vyr::platform::asset_file_path("b.txt"), std::nullopt);
}

TEST(SpecTempDirTest, IsTheSystemTemporaryFolder) {
    vyr::process::testing::EnvGuard env;
    vyr::process::testing::TempDir dir;
    env.set("TMPDIR", dir.path().string());
    EXPECT_EQ(vyr::platform::spec_temp_dir(), dir.path());
    // A temporary folder that does not exist raises a panic, with no fallback to another folder.
    env.set("TMPDIR", (dir / "missing").string());
    EXPECT_THROW(vyr::platform::spec_temp_dir(), vyr::Panic);
}

}  // namespace
