// The centred sliding-window line-fit smoother as the smoothing steps use it: window 2h + 1,
// each output h samples back, one output after every push once more than h samples are in.
// Its outputs are those of MatFilter used that way (up to rounding), computed as one weighted
// sum of the recent samples per channel, with no allocation after construction.
#pragma once

#include <vector>

namespace KSVodoRoviv::reconstruction {

class CentredLineFit {
 public:
  CentredLineFit(int half, int channels);

  void Reset() { pushed_ = 0; }
  void Push(const double* sample);
  int pushed() const { return pushed_; }
  // Writes the smoothed sample `half` places back; needs pushed() > half.
  void Output(double* out) const;

 private:
  int channels_;
  int span_;  // samples an output can depend on: window + half
  int pushed_ = 0;
  std::vector<double> ring_;     // the last span_ samples
  std::vector<double> weights_;  // row n - 1: weights of samples 1 .. n after n pushes (n <= span_)
};

}  // namespace KSVodoRoviv::reconstruction
