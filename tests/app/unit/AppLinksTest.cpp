// The links to the maker's pages and the version label.
#include "app/AppLinks.h"

#include <gtest/gtest.h>

namespace quilm::test {
namespace {

// Each case pairs an optional version and build with the exact label expected. A missing part
// prints as "?", so no version with build "7" gives "Quilm ? (7)", and both missing gives "Quilm ?
// (?)".
TEST(AppLinks, VersionLabelJoinsVersionAndBuildWithQuestionMarksForWhatIsMissing) {
    struct Case {
        std::optional<QString> version;
        std::optional<QString> build;
        const char* label;
    };
    const Case cases[] = {
        {"1.2", "45", "Quilm 1.2 (45)"},
        {std::nullopt, "7", "Quilm ? (7)"},
        {"0.1.0", std::nullopt, "Quilm 0.1.0 (?)"},
        {std::nullopt, std::nullopt, "Quilm ? (?)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(appVersionLabel(c.version, c.build).toStdString(), c.label);
}

// The no-argument form uses the built-in values. Only the version 0.1.0 is pinned, while any build
// text may sit between the parentheses, and AppLinks().versionLabel() must return the very same
// string.
TEST(AppLinks, TheBuiltLabelCarriesTheProjectVersion) {
    const QString label = appVersionLabel();
    EXPECT_TRUE(label.startsWith("Quilm 0.1.0 (")) << label.toStdString();
    EXPECT_TRUE(label.endsWith(")"));
    EXPECT_EQ(AppLinks().versionLabel(), label);
}

TEST(AppLinks, ThePagesHangOffTheSiteOverHttps) {
    const std::pair<QUrl, const char*> pages[] = {
        {supportURL(), "/support"}, {privacyURL(), "/privacy"}, {termsURL(), "/terms"}};
    for (const auto& [url, path] : pages) {
        EXPECT_TRUE(url.isValid());
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_EQ(url.path(), path);
        // Every page must share the support page's host, so the three links differ only in path.
        EXPECT_EQ(url.host(), supportURL().host());
    }
    // The AppLinks accessors must hand back the same URLs as the free functions.
    AppLinks links;
    EXPECT_EQ(links.support(), supportURL());
    EXPECT_EQ(links.privacy(), privacyURL());
    EXPECT_EQ(links.terms(), termsURL());
}

} // namespace
} // namespace quilm::test
