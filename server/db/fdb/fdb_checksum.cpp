// Placeholder bodies until the per-day checksums land; they keep no checksums.
#include "db/fdb/fdb_checksum.h"

#include "db/vqxdb.h"

bool vqxdb_fdb_checksum_applies(vqxdb_fdb_t *c, int type) {
    if (!c || !c->db || !c->db->checksums || c->version <= 13) return false;
    switch (type) {
    case 2:
    case 8:
    case 9:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15:
    case 17:
    case 18:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 29:
    case 30:
        return true;
    default:
        return false;
    }
}
int vqxdb_fdb_checksum_table_ensure(vqxdb_fdb_t *) {
    return 0;
}
int vqxdb_fdb_checksum_day_compute(vqxdb_fdb_t *, vqxdb_table_t *, int32_t, uint64_t *v, uint8_t *h,
                                   isc_tr_handle *) {
    *v = 0;
    *h = 0;
    return 0;
}
int vqxdb_fdb_checksum_day_store(vqxdb_fdb_t *, vqxdb_table_t *, int32_t, uint32_t, uint32_t,
                                 isc_tr_handle *) {
    return 0;
}
int vqxdb_fdb_checksum_range_store(vqxdb_fdb_t *, const char *, int, int32_t, int32_t,
                                   isc_tr_handle *, list_t *) {
    return 0;
}
int vqxdb_fdb_checksum_day_finish(vqxdb_fdb_t *, const char *, int, int32_t, isc_tr_handle *,
                                  uint8_t) {
    return 0;
}
int vqxdb_fdb_checksum_day_announce(vqxdb_fdb_t *, int, const char *, int32_t, uint8_t *a,
                                    uint8_t *w, isc_tr_handle *) {
    *a = 0;
    *w = 0;
    return 0;
}
int vqxdb_fdb_checksum_day_delete(vqxdb_fdb_t *, vqxdb_fdb_table_entry_t *, int32_t,
                                  isc_tr_handle *) {
    return 0;
}
int vqxdb_fdb_checksum_range_delete(vqxdb_fdb_t *, vqxdb_fdb_table_entry_t *, int32_t, int32_t,
                                    isc_tr_handle *) {
    return 0;
}
int vqxdb_fdb_table_get_data_checksum(vqxdb_fdb_t *, vqxdb_table_t *, int32_t, int32_t, list_t *,
                                      isc_tr_handle *) {
    return 0;
}
int vqxdb_fdb_checksum_days_with_data(vqxdb_fdb_t *, vqxdb_table_t *, int32_t, int32_t, list_t *,
                                      isc_tr_handle *) {
    return 0;
}
int vqxdb_fdb_checksum_list_span(vqxdb_fdb_t *, int, list_t *, int32_t *f, int32_t *l) {
    *f = *l = 0;
    return 0;
}
int vqxdb_fdb_checksum_days_merge(list_t *, list_t *) {
    return 0;
}
