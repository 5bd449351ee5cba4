#pragma once
// The made-up names of the simulated season: horse names of two katakana words, racecourse-style
// race names, and family and given names in kanji with their half-width readings (the horse file
// writes a past run's jockey in half-width katakana).
#include <QString>

#include <span>
#include <vector>

namespace ts::model {

namespace names {
struct Reading {
    const char* kanji;
    const char* kana; // half-width
};
const std::vector<QString>& horseWordsA();
const std::vector<QString>& horseWordsB();
const std::vector<QString>& sireWordsA();
const std::vector<QString>& sireWordsB();
const std::vector<QString>& ownerTrades(); // "商事", "牧場" ...
const std::vector<QString>& gradedRaces();
const std::vector<QString>& specialRaces();
const std::vector<QString>& stakesRaces();
std::span<const Reading> families();
std::span<const Reading> givens();
std::span<const Reading> invitedRiders(); // whole names, kind "3"
std::span<const char* const> invitedTrainers();
} // namespace names

// Full-width katakana, letters and digits as their half-width forms ("ガ" becomes "ｶﾞ").
QString halfWidth(const QString& text);

} // namespace ts::model
