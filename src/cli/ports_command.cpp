/*
 * Lists the serial devices that ListSerialPorts finds, as a JSON array or as indented text.
 * AddPortsCommand registers the subcommand and returns it with a callback that runs RunPorts on
 * the parsed options. Both forms take the reason for a device that cannot be opened from
 * AccessProblem. The exit status depends on whether stdout took the output, so finding no device
 * is still a success.
 */
#include "cli/ports_command.h"

#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "link/open_error.h"
#include "link/serial_ports.h"

namespace vs::cli {

namespace {

// Why the user cannot open the device, in the words (and with the hint) the link layer uses
// when an open fails.
std::string AccessProblem(const SerialPortInfo& port) {
    if (port.accessible)
        return "";
    PortOpenError error;
    error.error = port.accessError;
    error.device = port.device;
    error.ownerGroup = port.group;
    // Only EACCES and EPERM count as a denied permission; another error, such as EBUSY, is
    // described as kOther.
    error.failure = port.accessError == EACCES || port.accessError == EPERM
                        ? OpenFailure::kPermissionDenied
                        : OpenFailure::kOther;
    return DescribeOpenError(error);
}

// Joins the ids with whichever names are not empty, for example "1a2b:3c4d Maker Adapter, serial
// 77"; without a serial number the text ends after the names.
std::string UsbText(const SerialPortInfo& port) {
    std::string text = port.vendorId + ":" + port.productId;
    for (const std::string* part : {&port.manufacturer, &port.product}) {
        if (!part->empty())
            text += " " + *part;
    }
    if (!port.serialNumber.empty())
        text += ", serial " + port.serialNumber;
    return PrintableText(text);
}

}  // namespace

Command AddPortsCommand(CLI::App& app) {
    // Shared with the callback because the parser fills in the flag after this function has
    // returned.
    auto options = std::make_shared<PortsOptions>();
    CLI::App* ports =
        app.add_subcommand("ports", "List the serial devices and whether you may open them.");
    ports->add_flag("--json", options->json, "Print the list as JSON");
    return {ports, [options] { return RunPorts(*options); }};
}

ExitStatus RunPorts(const PortsOptions& options) {
    const std::vector<SerialPortInfo> ports = ListSerialPorts();
    if (options.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const SerialPortInfo& port : ports) {
            nlohmann::ordered_json entry{{"device", port.device}};
            // An empty by-id name or driver becomes null, while the strings inside "usb" stay
            // strings even when empty.
            entry["by_id"] = port.byId.empty() ? nullptr : nlohmann::ordered_json(port.byId);
            entry["driver"] = port.driver.empty() ? nullptr : nlohmann::ordered_json(port.driver);
            if (port.usb) {
                entry["usb"] = {{"vendor_id", port.vendorId},
                                {"product_id", port.productId},
                                {"manufacturer", port.manufacturer},
                                {"product", port.product},
                                {"serial", port.serialNumber}};
            } else {
                entry["usb"] = nullptr;
            }
            entry["accessible"] = port.accessible;
            entry["access_problem"] =
                port.accessible ? nullptr : nlohmann::ordered_json(AccessProblem(port));
            list.push_back(std::move(entry));
        }
        // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default
        // handler would throw on them.
        std::printf(
            "%s\n",
            list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    } else if (ports.empty()) {
        // Goes to stderr so that stdout stays empty; with --json the same case prints [].
        std::fprintf(stderr, "vaultscan: no serial ports found\n");
    } else {
        std::string text;
        for (const SerialPortInfo& port : ports) {
            text += PrintableText(port.device) + "\n";
            if (!port.byId.empty())
                text += "  by-id:   " + PrintableText(port.byId) + "\n";
            if (!port.driver.empty())
                text += "  driver:  " + PrintableText(port.driver) + "\n";
            if (port.usb)
                text += "  USB:     " + UsbText(port) + "\n";
            text += "  access:  " +
                    (port.accessible ? std::string("yes") : "no, " + AccessProblem(port)) + "\n";
        }
        std::fputs(text.c_str(), stdout);
    }
    return StandardOutputWritten() ? kExitOk : kExitFile;
}

}  // namespace vs::cli
