#pragma once
// The compute capability of the machine's CUDA devices, asked of the
// graphics driver's CUDA library when it is installed.

namespace libhelmkit {

// The highest compute capability as major x 16 + minor; 0 without the
// driver library or without a device.
int GetCudaComputeCapability();

}  // namespace libhelmkit
