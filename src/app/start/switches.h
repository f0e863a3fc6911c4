#pragma once
// Start-up switches for developers and testers: VORNA_DEBUG_OPEN opens a page, a dialog or a flow at
// start (VORNA_DEBUG_IMPORT gives the import dialog its link). Reading them only describes what to
// open; the App applies it to its fields just before it loads the first page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorna {

// The account dialog's forms, in this order.
enum class AccountMode : uint8_t {
    SignIn,
    SignUp,
    ChangePassword,
    DeleteAccount,
    PublicProfile,
    ForgotPassword,
    ResetPassword,
    Email
};

struct StartSwitch {
    // The page to set directly (no history entry). Local carries `playlist`, the text pages `text`.
    enum class Page {
        Home,
        Liked,
        LikedAlbums,
        Recent,
        Queue,
        Settings,
        Search,
        Artist,
        Public,
        User,
        Local
    };
    Page page = Page::Home;
    std::string text;      // Search, Artist, Public, User
    uint64_t playlist = 0; // Local: index of the user's own playlist

    bool focus_search = false; // with Search: App.search_text := text as well

    // A new intro state; with `greeting` its greeting name.
    bool intro = false;
    std::optional<std::string> greeting;

    // A fresh account dialog replacing any open one.
    struct Account {
        AccountMode mode = AccountMode::SignIn;
        std::string message;      // the dialog's notice (English); empty: none
        bool needs_email = false; // the "Add your email" form: clicks beside it and Escape do not close it
    };
    std::optional<Account> account;

    // The profile editor on the current profile ("edit-profile") or in its first-run form ("new-profile").
    bool edit_profile = false;
    bool new_profile = false;

    bool open_artist_picker = false; // App::open_artist_picker

    bool open_import = false; // App.import_dialog_open; App.import_link := import_link
    std::string import_link;

    // Pages: "page:" and the page's debug text opens exactly that page.
    std::optional<std::string> page_debug;

    // The settings page: "settings:" and an English section heading scrolls the page to it.
    std::optional<std::string> settings_section;
};

// The handle the "welcome" switch greets: "@" and five letters.
inline constexpr std::string_view sample_greeting = "@mirae";

// What the switch values ask for. A missing or non-UTF-8 value, or one that matches no switch
// exactly, leaves the Home page and nothing else.
StartSwitch read_start_switch(const std::optional<std::string>& open,
                              const std::optional<std::string>& import);

// The same from the environment.
StartSwitch start_switch_from_env();

} // namespace vorna
