// Loads a fresh copy of the built orvanta library for each test, so that every
// test starts from the state at load (the all-VR calibration cannot be reset
// through the interface).
#pragma once

#include <string>

#include "orvanta/orvanta.h"

namespace orvanta_test {

struct OrvantaCalls {
  decltype(&::InitialAllVRCalibration) InitialAllVRCalibration = nullptr;
  decltype(&::InitialAllVRCalibrationV2) InitialAllVRCalibrationV2 = nullptr;
  decltype(&::GetAllVRCalibrationData) GetAllVRCalibrationData = nullptr;
  decltype(&::GetAllRTracker) GetAllRTracker = nullptr;
  decltype(&::GetAllLTracker) GetAllLTracker = nullptr;
  decltype(&::GetAllVRGlasses) GetAllVRGlasses = nullptr;
  decltype(&::GetAllGlove) GetAllGlove = nullptr;
  decltype(&::ResetAllVRCalibration) ResetAllVRCalibration = nullptr;
  decltype(&::InitialRHand) InitialRHand = nullptr;
  decltype(&::InitialLHand) InitialLHand = nullptr;
  decltype(&::GetCalculationDataRHand) GetCalculationDataRHand = nullptr;
  decltype(&::GetCalculationDataLHand) GetCalculationDataLHand = nullptr;
  decltype(&::InitialDoubleCalibration) InitialDoubleCalibration = nullptr;
  decltype(&::GetDoubleHandCalibrationData) GetDoubleHandCalibrationData = nullptr;
  decltype(&::ResetDoubleHandCalibration) ResetDoubleHandCalibration = nullptr;
  decltype(&::Close) Close = nullptr;
};

// Owns one load of the library; unloading it discards all calibration state.
class OrvantaLibrary {
 public:
  OrvantaLibrary();
  ~OrvantaLibrary();
  OrvantaLibrary(const OrvantaLibrary&) = delete;
  OrvantaLibrary& operator=(const OrvantaLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr && missing_.empty(); }
  // What failed to load, for the test's message.
  const std::string& Problem() const { return missing_; }
  const OrvantaCalls& operator*() const { return calls_; }
  const OrvantaCalls* operator->() const { return &calls_; }

 private:
  void* handle_ = nullptr;
  std::string missing_;
  OrvantaCalls calls_;
};

}  // namespace orvanta_test
