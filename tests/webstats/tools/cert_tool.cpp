// Test tool: adds a DER certificate to the LocalMachine "Root" store of the
// Wine prefix it runs in, so that TLS verification against the Windows store
// trusts the tests' own certificate authority.
//   cert_tool.exe add <file.der>
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 || wcscmp(argv[1], L"add") != 0) {
        std::fprintf(stderr, "usage: cert_tool add <file.der>\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::vector<unsigned char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (der.empty()) {
        std::fprintf(stderr, "cannot read the certificate\n");
        return 3;
    }
    HCERTSTORE hStore = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0,
                                      CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!hStore) {
        std::fprintf(stderr, "CertOpenStore failed: %lu\n", GetLastError());
        return 4;
    }
    int nResult = 0;
    if (!CertAddEncodedCertificateToStore(hStore, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                          CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
        std::fprintf(stderr, "CertAddEncodedCertificateToStore failed: %lu\n", GetLastError());
        nResult = 5;
    } else if (!CertControlStore(hStore, 0, CERT_STORE_CTRL_COMMIT, nullptr)) {
        // Without the commit Wine may lose the change.
        std::fprintf(stderr, "CertControlStore failed: %lu\n", GetLastError());
        nResult = 6;
    }
    CertCloseStore(hStore, 0);
    if (nResult == 0)
        std::printf("added\n");
    return nResult;
}
