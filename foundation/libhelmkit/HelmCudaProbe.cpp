#include "foundation/libhelmkit/HelmCudaProbe.h"

#include <windows.h>

#include "foundation/libhelmkit/HelmSystemLibrary.h"

namespace libhelmkit {

namespace {

// The driver's entry points, as its API declares them (stdcall on 32-bit
// Windows, a result of 0 for success).
using CuInitFn = int(WINAPI*)(unsigned int);
using CuDeviceGetCountFn = int(WINAPI*)(int*);
using CuDeviceComputeCapabilityFn = int(WINAPI*)(int*, int*, int);

constexpr int kCudaSuccess = 0;

}  // namespace

int GetCudaComputeCapability()
{
    // The driver installs its library in the system folder; nowhere else is
    // searched.
    SystemLibrary driver(L"nvcuda.dll");
    auto pfnInit = driver.Proc<CuInitFn>("cuInit");
    auto pfnGetCount = driver.Proc<CuDeviceGetCountFn>("cuDeviceGetCount");
    auto pfnCapability = driver.Proc<CuDeviceComputeCapabilityFn>("cuDeviceComputeCapability");
    if (!pfnInit || !pfnGetCount || !pfnCapability)
        return 0;
    int nCount = 0;
    if (pfnInit(0) != kCudaSuccess || pfnGetCount(&nCount) != kCudaSuccess)
        return 0;
    int nBest = 0;
    for (int nDevice = 0; nDevice < nCount; ++nDevice)
    {
        int nMajor = 0, nMinor = 0;
        if (pfnCapability(&nMajor, &nMinor, nDevice) == kCudaSuccess && nMajor * 16 + nMinor > nBest)
            nBest = nMajor * 16 + nMinor;
    }
    return nBest;
}

}  // namespace libhelmkit
