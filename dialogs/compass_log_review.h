// The review of an older-compass calibration log ("CompassCal...txt", written by
// CompassCalRun) without the dialog's window: reading its samples and score back, the
// user's criteria (a minimum V, a scale for M, bands for the standard deviations of pitch
// and roll and of their rates of change), the score judged by them and the light of each
// statistic.
//
// Plain values; one thread.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "compass/compass_driver.h"

namespace tessaro {

class SetupModel;

struct CompassCalCriteria {
    int32_t vMinimum = 0;
    int32_t mScale = 1;
    double minStdDev = 4, maxStdDev = 12;            // pitch and roll, degrees
    double minRateStdDev = 20, maxRateStdDev = 100;  // their rates of change

    // The four bounds truncated toward zero (every exchange with the criteria dialog).
    CompassCalCriteria Truncated() const;
};

struct CompassCalLogContent {
    std::vector<double> heading, pitch, roll;  // degrees, as stored
    CompassCalScore score;
    bool hasScore = false;
    bool scoreHasHV = false;  // the score line named H or V
};

// Reads the log: after a line holding "Heading", every line of exactly three
// tab-separated parts is a sample; a line holding "Calibration score:" ends the samples
// and gives the score (M between the last 'M' and the following 'Q', and the single
// digits after the last 'Q', 'H' and 'V'; 0 when absent). Lines are cut at their first
// CR or LF; empty and other lines are skipped; numbers that do not parse are 0.
CompassCalLogContent ReadCompassCalLog(std::istream& in);
// True when the file name (not the folder) begins with "CompassCal".
bool IsCompassCalLogName(const std::string& path);
// A score line without H or V: above system version 150, H, V and M from the stored
// results 21001, 21002 and 21005 of the set-up (each as an 8-bit integer).
void TakeStoredScore(CompassCalLogContent& log, const SetupModel* setup, uint16_t systemVersion);

// The score judged by the criteria: with V below the minimum and both standard deviations
// non-zero, M becomes M / (smaller standard deviation x M scale). An M scale of 0 leaves M
// as it is.
CompassCalScore JudgeCompassScore(const CompassCalScore& score, const CompassCalCriteria& criteria,
                                  double pitchStdDev, double rollStdDev);

enum class CriteriaLight { kYellow, kGreen, kRed };
// Yellow below the minimum, else red above the maximum, else green (a bound itself is green).
CriteriaLight JudgeStatistic(double value, double minimum, double maximum);

}  // namespace tessaro
