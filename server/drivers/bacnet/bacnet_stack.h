// The BACnet/IP layer the BACnet driver runs on: one per process.
//
// It keeps the UDP socket (the port and the broadcast address are settings: by default 47808
// and the broadcast address of the interface, or 255.255.255.255), the table of device
// address bindings, the transactions of confirmed requests (invoke ids 1..255, each with its
// timer and retries) and the handlers the driver registers for answers. It answers the
// ReadProperty requests about our own device object (instance 4194303) and rejects the other
// confirmed services. Frames go through bacnet_codec.
//
// The driver reaches it only through the table bacnet_stack_t that bacnet_stack_table()
// fills, entry points named as the driver's algorithm names them. The layer takes no lock of
// its own: the driver serialises every call (its module mutex around each pass of an
// exchange loop, the global transport lock around set-up and clean-up).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bacnet/bacnet_codec.h"

// A BACnet address: the B/IP MAC (IPv4 address and port, network order) of the device or of
// the router that reaches it, and the remote network and address behind a router.
typedef struct bacnet_address_t {
    uint8_t mac_len;
    uint8_t mac[6];
    uint16_t net;
    uint8_t len;
    uint8_t adr[7];
} bacnet_address_t;

typedef void (*bacnet_unconfirmed_handler_t)(const uint8_t *data, size_t length,
                                             const bacnet_address_t *src);
typedef void (*bacnet_confirmed_handler_t)(const uint8_t *data, size_t length,
                                           const bacnet_address_t *src,
                                           const bacnet_frame_t *frame);
typedef void (*bacnet_ack_handler_t)(const uint8_t *data, size_t length,
                                     const bacnet_address_t *src, uint8_t invoke_id);
typedef void (*bacnet_simple_ack_handler_t)(const bacnet_address_t *src, uint8_t invoke_id);
typedef void (*bacnet_error_handler_t)(const bacnet_address_t *src, uint8_t invoke_id,
                                       uint32_t error_class, uint32_t error_code);
typedef void (*bacnet_reason_handler_t)(const bacnet_address_t *src, uint8_t invoke_id,
                                        uint8_t reason);

typedef struct bacnet_stack_t {
    const char *(*bactext_reject_reason_name)(unsigned reason);
    const char *(*bactext_abort_reason_name)(unsigned reason);
    const char *(*bactext_error_class_name)(unsigned error_class);
    const char *(*bactext_error_code_name)(unsigned error_code);
    bool (*iam_decode_service_request)(const uint8_t *data, size_t length, uint32_t *instance,
                                       uint32_t *max_apdu, uint32_t *vendor);
    void (*address_init)(void);
    void (*Device_Init)(const void *object_table);
    bool (*Device_Set_Object_Instance_Number)(uint32_t instance);
    void (*bip_cleanup)(void);
    // One datagram into pdu within timeout_ms: its length, 0 when none came.
    size_t (*bip_receive)(bacnet_address_t *src, uint8_t *pdu, size_t size, unsigned timeout_ms);
    void (*bvlc_maintenance_timer)(unsigned seconds);
    void (*npdu_handler)(bacnet_address_t *src, const uint8_t *pdu, size_t length);
    void (*apdu_set_unrecognized_service_handler_handler)(bacnet_confirmed_handler_t handler);
    void (*apdu_set_confirmed_handler)(uint8_t service, bacnet_confirmed_handler_t handler);
    void (*apdu_set_unconfirmed_handler)(uint8_t service, bacnet_unconfirmed_handler_t handler);
    void (*apdu_set_abort_handler)(bacnet_reason_handler_t handler);
    void (*apdu_set_reject_handler)(bacnet_reason_handler_t handler);
    void (*apdu_set_confirmed_ack_handler)(uint8_t service, bacnet_ack_handler_t handler);
    void (*apdu_set_error_handler)(uint8_t service, bacnet_error_handler_t handler);
    void (*apdu_set_confirmed_simple_ack_handler)(uint8_t service,
                                                  bacnet_simple_ack_handler_t handler);
    unsigned (*apdu_timeout)(void); // milliseconds
    unsigned (*apdu_retries)(void);
    bacnet_confirmed_handler_t handler_unrecognized_service;
    bacnet_confirmed_handler_t handler_read_property;
    void (*Send_WhoIs_To_Network)(const bacnet_address_t *dest, int32_t low, int32_t high);
    void (*Send_WhoIs)(int32_t low, int32_t high);
    // Opens the socket; 0 or a system error code.
    int (*dlenv_init)(void);
    // The interface by name or IPv4 address; false when there is no such interface.
    bool (*bip_init)(const char *interface_name);
    void (*tsm_timer_milliseconds)(unsigned milliseconds);
    bool (*tsm_invoke_id_free)(uint8_t invoke_id);
    bool (*tsm_invoke_id_failed)(uint8_t invoke_id);
    void (*tsm_free_invoke_id)(uint8_t invoke_id);
    // true and the address when the device is bound.
    bool (*address_bind_request)(uint32_t instance, unsigned *max_apdu, bacnet_address_t *dest);
    void (*address_add_binding)(uint32_t instance, unsigned max_apdu, const bacnet_address_t *src);
    // The invoke id of the request sent, 0 when it could not be sent (not bound, no free id).
    uint8_t (*Send_Read_Property_Multiple_Request)(uint8_t *buffer, size_t size, uint32_t device,
                                                   const bacnet_request_item_t *items,
                                                   size_t count);
    uint8_t (*Send_Write_Property_Request)(uint32_t device, const bacnet_value_t *value,
                                           uint8_t priority);
    int (*rpm_ack_decode_service_request)(const uint8_t *apdu, int length, list_t *results);
} bacnet_stack_t;

// Settings of the layer, read when its socket opens (dlenv_init): the UDP port (0: any free
// port), the broadcast address (NULL or "": the interface's, else 255.255.255.255) and port,
// and the transaction time-out (ms) and retries.
typedef struct bacnet_stack_settings_t {
    uint16_t port = 47808;
    char broadcast[64] = {};
    uint16_t broadcast_port = 47808;
    unsigned apdu_timeout_ms = 3000;
    unsigned apdu_retries = 3;
} bacnet_stack_settings_t;

void bacnet_stack_configure(const bacnet_stack_settings_t *settings);
// The UDP port alone (the other settings stay), taken at the next socket open.
void bacnet_stack_set_port(uint16_t port);
// The port the open socket is bound to (0 while closed).
uint16_t bacnet_stack_local_port(void);
// The table of entry points (static; filled once).
const bacnet_stack_t *bacnet_stack_table(void);
