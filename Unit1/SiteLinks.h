#pragma once
// The eleven sweepstakes-information sites of the menu. Only two hosts are
// known for sure; the others are reached through a web search for the site's
// name rather than a guessed host that could belong to anyone.

struct SiteLink {
    const char* item;    // menu item name
    const char* caption; // menu caption with its access key
    const char* address; // fixed address, or nullptr: search for the name
};

inline constexpr SiteLink SiteLinks[] = {
    {"Tubox", "つぼ★懸賞情報(&A)", nullptr},
    {"ChanceIt", "Chance It!(&B)", "https://www.chance.com/"},
    {"CSJ", "CSJプレゼント(&C)", nullptr},
    {"Daioh", "プレゼント大王(&D)", nullptr},
    {"Toku", "とくとくページ(&E)", nullptr},
    {"Meijin", "懸賞名人(&F)", nullptr},
    {"DragonField", "DragonField DREAM NEWS(&G)", nullptr},
    {"Appare", "懸賞天晴(&H)", "https://www.appare.com/"},
    {"Yume", "夢追い(&I)", nullptr},
    {"Zak2", "懸賞ざくざく(&J)", nullptr},
    {"PClub", "ぷれぜんとくらぶ(&K)", nullptr},
};

inline constexpr const char* SiteSearchPrefix = "https://www.google.com/search?q=";
