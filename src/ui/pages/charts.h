#pragma once
// The charts page: the catalogue's most popular songs overall or for one genre, with the genre
// picker, and the genre table it shares with the home page's genre chips.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "gui/ui.h"

namespace vorna {
class App;
}

namespace vorna::pages {

struct ChartGenre {
    uint32_t number;
    std::string_view name;
};

// The catalogue genres the charts offer, in the picker's order after "All genres". The home page's
// chips show the first 14. Names are shown as written, in every language.
inline constexpr std::array<ChartGenre, 27> chart_genres = {{
    {132, "Pop"},          {116, "Rap/Hip Hop"},   {165, "R&B"},
    {152, "Rock"},         {85, "Alternative"},    {113, "Dance"},
    {106, "Electro"},      {122, "Reggaeton"},     {197, "Latin Music"},
    {464, "Metal"},        {169, "Soul & Funk"},   {129, "Jazz"},
    {84, "Country"},       {466, "Folk"},          {144, "Reggae"},
    {153, "Blues"},        {98, "Classical"},      {173, "Films/Games"},
    {2, "African Music"},  {16, "Asian Music"},    {75, "Brazilian Music"},
    {81, "Indian Music"},  {65, "Traditional Mexicano"}, {71, "Cumbia"},
    {67, "Salsa"},         {186, "Christian"},     {95, "Kids"},
}};
inline constexpr size_t home_genre_chips = 14;
inline constexpr std::string_view all_genres_name = "All genres";

// The name of a genre number: "All genres" for 0 and for a number the table doesn't hold.
std::string_view chart_genre_name(uint32_t number);

// "Charts", or "Charts · {}" with the genre's name.
std::string charts_title(uint32_t number);

// The page body for Page::Charts.
void charts_page(App& app, gui::Ui& ui);

} // namespace vorna::pages
