/* The public header is C99: this file only has to compile, warnings as errors. */
#include "orvanta/orvanta.h"

enum {
  kOrvantaHeaderChecked = sizeof(&InitialAllVRCalibrationV2) + sizeof(&GetCalculationDataRHand) +
                          sizeof(&GetDoubleHandCalibrationData)
};

int orvanta_test_c_header_check(void);
int orvanta_test_c_header_check(void) { return kOrvantaHeaderChecked; }
