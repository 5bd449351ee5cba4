#pragma once
// Meeting and day numbers for race days whose files give none (race ids of the form
// YYYYMMDD-CC-RR, tables with a date and a racecourse only). The days of one racecourse in one
// year are numbered in date order: a day is the next day of the meeting before it, and a new
// meeting begins after a gap of more than 7 days, once a meeting has raced on four weekends
// (a weekend runs from Tuesday to Monday, so that a holiday Monday belongs to it) or after its
// twelfth day. Days already filed keep their numbers, so that days added later never change the
// numbers of the days before them.
#include <map>
#include <utility>
#include <vector>

namespace ts::csvin {

using MeetingDay = std::pair<int, int>; // meeting, day

// `known`: date (YYYYMMDD) → numbers of the days filed or given; `dates`: the days to number.
// Each of `dates` gets numbers; a date whose numbers are those of another known date (days added
// before the days filed) is left out of the answer.
std::map<int, MeetingDay> deriveMeetings(const std::map<int, MeetingDay>& known, const std::vector<int>& dates);

} // namespace ts::csvin
