/*
 * Fills a VPN phonebook entry for one line. Resetting to the PPP defaults first means that fields
 * not set here never keep values from an earlier use of the entry.
 */
#include "connection/dial_entry.h"

namespace qor {

void fill_dial_entry(RasEntry& entry, const DialEntryChoice& choice) {
    entry.PPPDefault();
    entry.DeviceName = choice.device_name;
    entry.VpnStrategy = choice.l2tp ? VpnStrategy::vpnL2tpOnly : VpnStrategy::vpnPptpOnly;
    entry.DeviceType = u"vpn";
    entry.bPreviewUserPw = true;
    entry.bPreviewPhoneNumber = true;
    entry.LocalPhoneNumber = choice.server;

    entry.bRequireDataEncryption = true;
    entry.bPromoteAlternates = false;
    entry.bHeaderCompression = true;
    entry.bRequireEncryptedPassword = true;
    // Strong encryption needs PPTP, and it then demands 128-bit encryption with MS-CHAP v2 alone.
    // Otherwise encryption is optional and PAP, CHAP, MS-CHAP and MS-CHAP v2 are all allowed.
    if (choice.strong_encryption && !choice.l2tp) {
        entry.EncryptionType = EncryptionType::encrypt128bit;
        entry.bRequireMsCHAP2 = true;
    } else {
        entry.EncryptionType = EncryptionType::encryptOptional;
        entry.bRequirePAP = true;
        entry.bRequireCHAP = true;
        entry.bRequireMsCHAP = true;
        entry.bRequireMsCHAP2 = true;
    }
    entry.bSoftwareCompression = true;
    entry.bCustom = true;
    entry.PType = EntryType::typeVNP;
}

}  // namespace qor
