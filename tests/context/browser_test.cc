#include <gtest/gtest.h>

#include <set>

#include "context/accessible_tab_reader.h"
#include "context/app_catalog.h"
#include "context/browser_catalog.h"
#include "context/browser_scripts.h"
#include "context/url_host.h"

namespace velto {
namespace {

TEST(UrlHostTest, HostFromUrl) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://github.com/velto/velto/pulls?q=1#top", "github.com"},
      {"https://GitHub.COM/", "github.com"},
      {"https://www.example.com/a", "example.com"},
      {"HTTPS://WWW.Example.Com", "example.com"},
      {"http://www.", "www."},
      {"http://www.x", "x"},
      {"https://wwwexample.com", "wwwexample.com"},
      {"https://user:secret@mail.example.com:8443/inbox", "mail.example.com"},
      {"http://[::1]:8080/", "::1"},
      {"http://localhost:3000", "localhost"},
      {"https://\u00C7ARŞI.example.tr/", "\u00E7arşi.example.tr"},
      {"ftp://files.example.org/pub", "files.example.org"},
      {"//cdn.example.net/x.js", "cdn.example.net"},
      // Internal schemes, any case.
      {"about:blank", std::nullopt},
      {"chrome://settings", std::nullopt},
      {"Chrome-Extension://abcdef/popup.html", std::nullopt},
      {"moz-extension://1234/page.html", std::nullopt},
      {"file:///home/j/index.html", std::nullopt},
      {"edge://newtab", std::nullopt},
      {"brave://rewards", std::nullopt},
      {"vivaldi://startpage", std::nullopt},
      {"arc://x", std::nullopt},
      {"safari-resource:/x", std::nullopt},
      {"data:text/html,<b>x</b>", std::nullopt},
      {"blob:https://example.com/uuid", std::nullopt},
      // No authority or no usable host.
      {"mailto:jane@example.com", std::nullopt},
      {"example.com/path", std::nullopt},
      {"https://", std::nullopt},
      {"https:///path", std::nullopt},
      {"https://:443/", std::nullopt},
      {"https://exa mple.com/", std::nullopt},
      {"https://a%zz.com", std::nullopt},
      {"http://[::1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, expected] : cases) {
    EXPECT_EQ(hostFromUrl(url), expected) << url;
  }
}

TEST(BrowserTabTest, PrivateWindowsByTitle) {
  for (const char* title :
       {"Inbox — Mozilla Firefox Private Browsing", "Neuer Tab — Mozilla Firefox (Privater Modus)",
        "Nueva pestaña — Mozilla Firefox (Navegación privada)",
        "Yeni Sekme — Mozilla Firefox Gizli Gezinti", "Accueil — Navigation privée",
        "New Tab - Chromium (Incognito)", "Bing - Microsoft Edge (InPrivate)"}) {
    EXPECT_TRUE(isPrivateWindowTitle(title)) << title;
  }
  for (const char* title : {"Inbox — Mozilla Firefox", "Private notes - Safari",
                            "Incognito mode explained - Chromium", ""}) {
    EXPECT_FALSE(isPrivateWindowTitle(title)) << title;
  }
}

TEST(BrowserCatalogTest, TableIsConsistent) {
  const auto entries = BrowserCatalog::entries();
  ASSERT_GE(entries.size(), 30u);
  EXPECT_EQ(entries[0].bundleIdentifier, "com.apple.Safari");
  EXPECT_EQ(entries[29].bundleIdentifier, "one.ablaze.floorp");
  std::set<std::string_view> ids;
  for (const auto& entry : entries) {
    EXPECT_TRUE(ids.insert(entry.bundleIdentifier).second) << entry.bundleIdentifier;
    EXPECT_FALSE(AppCatalog::strategy(entry.bundleIdentifier).has_value())
        << entry.bundleIdentifier << " is in both catalogs";
    EXPECT_EQ(BrowserCatalog::entry(entry.bundleIdentifier), &entry);
  }
  for (const char* linux : {"firefox", "firefox-esr", "google-chrome", "chromium", "brave-browser",
                            "microsoft-edge", "vivaldi-stable", "opera", "librewolf"}) {
    EXPECT_TRUE(BrowserCatalog::isBrowser(linux)) << linux;
  }
  // Case and packaging do not make another application.
  EXPECT_TRUE(BrowserCatalog::isBrowser("Firefox"));
  EXPECT_FALSE(BrowserCatalog::isBrowser("firefox-profile-manager"));
}

TEST(BrowserScriptsTest, ScriptsAreWrappedPerFamily) {
  const auto* chrome = BrowserCatalog::entry("com.google.Chrome");
  const auto* vivaldi = BrowserCatalog::entry("com.vivaldi.Vivaldi");
  const auto* safari = BrowserCatalog::entry("com.apple.Safari");
  const auto* firefox = BrowserCatalog::entry("org.mozilla.firefox");

  const std::string chromeScript = *tabScript(*chrome);
  EXPECT_TRUE(chromeScript.starts_with(
      "with timeout of 2 seconds\ntell application \"Google Chrome\"\n    set output to \"\"\n"));
  EXPECT_TRUE(chromeScript.ends_with("    return output\nend tell\nend timeout"));
  EXPECT_NE(chromeScript.find("(title of t) & \"\t\" & (URL of t) & (character id 31) & m"),
            std::string::npos);
  EXPECT_EQ(chromeScript.find("using terms"), std::string::npos);

  const std::string vivaldiScript = chromiumTabScript(*vivaldi);
  EXPECT_TRUE(vivaldiScript.starts_with(
      "using terms from application \"Google Chrome\"\ntell application \"Vivaldi\"\n"));
  EXPECT_TRUE(vivaldiScript.ends_with("end tell\nend using terms from"));

  const std::string safariScript = safariTabScript(*safari);
  EXPECT_TRUE(safariScript.starts_with("tell application \"Safari\"\n"));
  EXPECT_NE(safariScript.find("set t to current tab of w"), std::string::npos);
  EXPECT_NE(safariScript.find("(name of t) & \"\t\" & (URL of t) & linefeed"), std::string::npos);

  EXPECT_EQ(tabScript(*firefox), std::nullopt);
}

TEST(BrowserScriptsTest, ParsesOneLinePerWindow) {
  const std::string chromium =
      "Pull requests\thttps://github.com/pulls\x1f\n"
      "Secret\thttps://example.com/\x1fincognito\n"
      "\n"
      "no tab here\n"
      "Tab\twith\ttabs\thttps://x.org\x1f"
      "normal\n";
  const std::vector<BrowserTab> tabs = parseTabScriptOutput(chromium, BrowserFamily::chromium);
  EXPECT_EQ(tabs, (std::vector<BrowserTab>{{"Pull requests", "https://github.com/pulls", false},
                                           {"Secret", "https://example.com/", true},
                                           {"Tab", "with\ttabs\thttps://x.org", false}}));
  ASSERT_FALSE(tabs.empty());
  EXPECT_EQ(frontTabFromScriptOutput(chromium, BrowserFamily::chromium), tabs.front());

  // Safari lines have no mode, and a unit separator is part of the address.
  EXPECT_EQ(parseTabScriptOutput("A\thttps://a.com\x1fincognito", BrowserFamily::safari),
            (std::vector<BrowserTab>{{"A", "https://a.com\x1fincognito", false}}));
  EXPECT_EQ(frontTabFromScriptOutput("", BrowserFamily::chromium), std::nullopt);
  // A Chromium line without a mode.
  EXPECT_EQ(frontTabFromScriptOutput("T\thttps://t.io", BrowserFamily::chromium),
            (BrowserTab{"T", "https://t.io", false}));
}

// An accessibility tree written as nested values.
struct Node {
  AccessibleElement::Role role = AccessibleElement::Role::other;
  std::optional<std::string> text;  // title, url or value, by role
  std::vector<Node> children;
};

class FakeElement : public AccessibleElement {
 public:
  FakeElement(const Node& node, int* visits) : node_(node), visits_(visits) {}
  Role role() const override { return node_.role; }
  std::optional<std::string> title() const override { return node_.text; }
  std::optional<std::string> url() const override { return node_.text; }
  std::optional<std::string> value() const override { return node_.text; }
  std::vector<std::unique_ptr<AccessibleElement>> children() const override {
    ++*visits_;
    std::vector<std::unique_ptr<AccessibleElement>> out;
    for (const Node& child : node_.children)
      out.push_back(std::make_unique<FakeElement>(child, visits_));
    return out;
  }

 private:
  const Node& node_;
  int* visits_;
};

TEST(AccessibleTabReaderTest, FindsTheWebAreaOrTheAddressBar) {
  using R = AccessibleElement::Role;
  const Node toolbar{R::other, {}, {Node{R::textField, "example.org/typed", {}}}};
  const Node page{
      R::webArea, "https://docs.example.com/a", {Node{R::webArea, "https://ad.x/", {}}}};
  struct Case {
    const char* what;
    Node window;
    std::optional<BrowserTab> expected;
  };
  const Case cases[] = {
      {"web area wins over the address bar",
       {R::other, "Docs — Mozilla Firefox", {toolbar, Node{R::other, {}, {page}}}},
       BrowserTab{"Docs — Mozilla Firefox", "https://docs.example.com/a", false}},
      {"address bar without a scheme",
       {R::other, "Docs — Mozilla Firefox Private Browsing", {toolbar}},
       BrowserTab{"Docs — Mozilla Firefox Private Browsing", "https://example.org/typed", true}},
      {"address bar with a scheme",
       {R::other, "x", {Node{R::textField, "http://local.test", {}}}},
       BrowserTab{"x", "http://local.test", false}},
      {"web area without an address is passed over",
       {R::other, "x", {Node{R::webArea, "", {}}, Node{R::textField, "a.b", {}}}},
       BrowserTab{"x", "https://a.b", false}},
      {"nothing found", {R::other, "x", {Node{R::textField, "", {}}}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int visits = 0;
    EXPECT_EQ(readTabFromAccessibility(FakeElement(c.window, &visits)), c.expected);
  }
}

TEST(AccessibleTabReaderTest, SearchIsBounded) {
  using R = AccessibleElement::Role;
  // A chain deeper than the search goes, with the web area at its end.
  Node deep{R::webArea, "https://deep.example/", {}};
  for (int i = 0; i < kAccessibleSearchMaxDepth + 5; ++i) deep = Node{R::other, {}, {deep}};
  int visits = 0;
  EXPECT_EQ(readTabFromAccessibility(FakeElement(Node{R::other, "w", {deep}}, &visits)),
            std::nullopt);
  EXPECT_LE(visits, kAccessibleSearchMaxDepth + 1);

  // A wide tree: the element budget caps the work.
  Node wide{R::other, "w", {}};
  for (int i = 0; i < 40; ++i) {
    Node row{R::other, {}, {}};
    for (int j = 0; j < 100; ++j) row.children.push_back(Node{R::other, {}, {}});
    wide.children.push_back(row);
  }
  visits = 0;
  EXPECT_EQ(readTabFromAccessibility(FakeElement(wide, &visits)), std::nullopt);
  EXPECT_LE(visits, kAccessibleSearchMaxElements + 1);
}

}  // namespace
}  // namespace velto
