#!/usr/bin/env python3
"""Writes the device library a new installation starts with (Lib/): the catalogues, the library index and
one sample view per device class. Run from anywhere; the output is deterministic, so a rerun without
changes leaves the files as they are."""

import hashlib
import pathlib
import xml.etree.ElementTree as ET

LIB = pathlib.Path(__file__).resolve().parent.parent / "Lib"
CREATED = "2026-01-15 09:00:00"

# ID, name, KNX type, host type, length in bytes, fixed length
DATA_TYPES = [
    (0, "Boolean", "DPT 1.002", "Boolean", 1, 1),
    (1, "Switch", "DPT 1.001", "Boolean", 1, 1),
    (2, "Unsigned 8-bit", "DPT 5.010", "Byte", 1, 1),
    (3, "Signed 8-bit", "DPT 6.010", "ShortInt", 1, 1),
    (4, "Unsigned 8-bit count", "DPT 5.004", "Byte", 1, 1),
    (5, "Signed 8-bit relative", "DPT 6.001", "ShortInt", 1, 1),
    (6, "Unsigned 16-bit", "DPT 7.001", "Word", 2, 1),
    (7, "Signed 16-bit", "DPT 8.001", "SmallInt", 2, 1),
    (8, "2-byte float", "DPT 9.001", "Single", 2, 1),
    (9, "Version a.b.c", "DPT 217.001", "String", 2, 1),
    (10, "Time of day", "DPT 10.001", "Time", 3, 1),
    (11, "Date", "DPT 11.001", "Date", 3, 1),
    (12, "Unsigned 32-bit", "DPT 12.001", "Cardinal", 4, 1),
    (13, "Signed 32-bit", "DPT 13.001", "Integer", 4, 1),
    (14, "4-byte float", "DPT 14.xxx", "Single", 4, 1),
    (15, "Signed 32-bit counter", "DPT 13.100", "Integer", 4, 1),
    (16, "Date and time", "", "DateTime", 6, 1),
    (17, "Text, 8 characters", "", "String", 8, 1),
    (18, "Text, 14 characters", "DPT 16.000", "String", 14, 1),
    (19, "Hexadecimal bytes", "", "Bytes", 6, 0),
    (20, "Reserved 20 (not converted)", "", "", 0, 0),
    (21, "Reserved 21 (not converted)", "", "", 0, 0),
    (22, "Reserved 22 (not converted)", "", "", 0, 0),
    (23, "Reserved 23 (not converted)", "", "", 0, 0),
    (24, "Reserved 24 (not converted)", "", "", 0, 0),
    (25, "IPv4 address text", "", "String", 15, 1),
    (26, "Text", "", "String", 64, 0),
]

PERMISSIONS = [(0, "User", 0), (1, "Installer", 1), (2, "Administrator", 2), (3, "Factory", 3)]

VIEW_TYPES = [
    (0, "Label", "Read-only text"),
    (1, "CheckBox", "On or off"),
    (2, "ComboBox", "Choice from a list"),
    (3, "HexEdit", "Hexadecimal bytes"),
    (4, "IPEdit", "IPv4 address"),
    (5, "MemoEdit", "Text of several lines"),
    (6, "SpinEdit", "Whole number within limits"),
    (7, "TextEdit", "Single-line text"),
]
EDITOR = {name: number for number, name, _ in VIEW_TYPES}


def item(id, name, dtype, editor, group, en, de, en_desc, de_desc, default="", lo="", hi="",
         readonly=False, choices=(), value="", permission=1):
    return dict(id=id, name=name, dtype=dtype, editor=editor, group=group, label=(en, de),
                desc=(en_desc, de_desc), default=default, lo=lo, hi=hi, readonly=readonly,
                choices=choices, value=value, permission=permission)


PROPERTY_GROUPS = [
    (1, "Identity", ("Identity", "Identität"), ("What the device is", "Was das Gerät ist")),
    (2, "Network", ("Network", "Netzwerk"), ("Addresses on the site network", "Adressen im Anlagennetz")),
]


def properties(device_type):
    return [
        item(1, "FirmwareVersion", 9, "Label", 1, "Firmware version", "Firmware-Version",
             "Version of the running firmware", "Version der laufenden Firmware", readonly=True),
        item(2, "DeviceType", 18, "Label", 1, "Device type", "Gerätetyp",
             "Model name the device reports", "Modellname, den das Gerät meldet", readonly=True,
             value=device_type, default=device_type),
        item(3, "SerialNumber", 17, "Label", 1, "Serial number", "Seriennummer",
             "Printed on the type plate", "Steht auf dem Typenschild", readonly=True),
        item(4, "MACAddress", 19, "Label", 1, "MAC address", "MAC-Adresse",
             "Hardware address of the network port", "Hardware-Adresse des Netzwerkanschlusses",
             readonly=True),
        item(5, "ManufactureDate", 11, "Label", 1, "Date of manufacture", "Herstellungsdatum",
             "Day the device left the factory", "Tag, an dem das Gerät das Werk verließ", readonly=True),
        item(6, "UpTime", 12, "Label", 1, "Running time (s)", "Laufzeit (s)",
             "Seconds since the last start", "Sekunden seit dem letzten Start", readonly=True),
        item(7, "Location", 26, "TextEdit", 1, "Location", "Einbauort",
             "Where the device is mounted, e.g. Entrance A", "Wo das Gerät montiert ist, z. B. Eingang A",
             default="Entrance"),
        item(8, "DeviceClock", 16, "TextEdit", 1, "Device clock", "Geräteuhr",
             "Date and time as MM/dd/yyyy HH:mm:ss", "Datum und Uhrzeit als MM/dd/yyyy HH:mm:ss",
             default="01/01/2026 00:00:00"),
        item(20, "IPAddress", 25, "IPEdit", 2, "IP address", "IP-Adresse",
             "Address of the device on the site network", "Adresse des Geräts im Anlagennetz",
             default="192.168.243.10"),
        item(21, "SubnetMask", 25, "IPEdit", 2, "Subnet mask", "Subnetzmaske",
             "Mask of the site network", "Maske des Anlagennetzes", default="255.255.255.0"),
        item(22, "Gateway", 25, "IPEdit", 2, "Default gateway", "Standard-Gateway",
             "Router towards other networks", "Router zu anderen Netzen", default="192.168.243.1"),
        item(23, "NodeID", 12, "SpinEdit", 2, "Node ID", "Knoten-ID",
             "Number of the device in the installation", "Nummer des Geräts in der Anlage",
             default="1", lo="1", hi="999999"),
    ]


SYSTEM_GROUP = (1, "System", ("System", "System"), ("Settings every device has", "Einstellungen jedes Geräts"))


def system_parameters():
    return [
        item(100, "MenuLanguage", 2, "ComboBox", 1, "Menu language", "Menüsprache",
             "Language of the device's own display", "Sprache der Geräteanzeige", default="0",
             choices=[("0", "English", "Englisch"), ("1", "German", "Deutsch"), ("2", "French", "Französisch")]),
        item(101, "TimeZone", 3, "SpinEdit", 1, "Time zone (hours from UTC)", "Zeitzone (Stunden zu UTC)",
             "Offset of local time from UTC", "Abstand der Ortszeit zu UTC", default="1", lo="-12", hi="14"),
        item(102, "DaylightSaving", 0, "CheckBox", 1, "Daylight saving time", "Sommerzeit",
             "Move the clock forward in summer", "Uhr im Sommer vorstellen", default="1"),
        item(103, "NightModeStart", 10, "TextEdit", 1, "Night mode from", "Nachtmodus ab",
             "Time of day as HH:mm:ss", "Uhrzeit als HH:mm:ss", default="22:00:00"),
        item(104, "NextService", 11, "TextEdit", 1, "Next service", "Nächste Wartung",
             "Date as MM/dd/yyyy", "Datum als MM/dd/yyyy", default="06/30/2026"),
        item(105, "TimeServer", 25, "IPEdit", 1, "Time server", "Zeitserver",
             "Address of the NTP server", "Adresse des NTP-Servers", default="192.168.243.1"),
        item(106, "InstallerCode", 19, "HexEdit", 1, "Installer code (hex)", "Installateurcode (hex)",
             "Six bytes as twelve hexadecimal digits", "Sechs Bytes als zwölf Hexadezimalziffern",
             default="000000000000", permission=2),
        item(107, "Remark", 26, "MemoEdit", 1, "Remark", "Bemerkung",
             "Free text for the service team", "Freier Text für den Service", default=""),
    ]


# Per class: model name, view name, second parameter group, its parameters (one per remaining type family).
def tuning(group, names):
    """Parameters 200.. of a class's own group; `names` gives the English and German captions in a fixed
    order of data types, so every class covers the same families with its own meaning."""
    layout = [  # data type, editor, default, min, max, read-only
        (4, "SpinEdit", "5", "1", "30", False),
        (1, "CheckBox", "1", "", "", False),
        (6, "SpinEdit", "60", "0", "600", False),
        (7, "SpinEdit", "0", "-100", "100", False),
        (5, "SpinEdit", "0", "-50", "50", False),
        (8, "TextEdit", "5.00", "", "", False),
        (13, "Label", "0", "", "", True),
        (14, "TextEdit", "1.00", "", "", False),
        (15, "Label", "0", "", "", True),
        (2, "ComboBox", "0", "", "", False),
    ]
    result = []
    for offset, ((dtype, editor, default, lo, hi, readonly), entry) in enumerate(zip(layout, names)):
        name, en, de, en_desc, de_desc, *rest = entry
        default = rest[0] if rest and rest[0] is not None else default
        choices = rest[1] if len(rest) > 1 else ()
        if len(rest) > 2:
            lo, hi = rest[2]
        result.append(item(200 + offset, name, dtype, editor, group, en, de, en_desc, de_desc, default=default,
                           lo=lo, hi=hi, readonly=readonly, choices=choices))
    return result


# Entries the two outdoor stations (lobby panel and door station) share.
CAMERA = ("CameraBrightness", "Camera brightness", "Kamerahelligkeit", "Relative brightness of the camera",
          "Relative Helligkeit der Kamera")
HEATER = ("HeaterThreshold", "Heater on below (°C)", "Heizung ein unter (°C)",
          "Keeps the station free of condensation", "Hält die Station frei von Kondenswasser")
OUTDOOR_COUNTERS = [
    ("CallCounter", "Calls made", "Getätigte Rufe", "Counted since the last start",
     "Seit dem letzten Start gezählt"),
    ("MicrophoneGain", "Microphone gain", "Mikrofonverstärkung", "Factor 0.5 to 2.0", "Faktor 0,5 bis 2,0"),
    ("TamperCounter", "Tamper alarms", "Sabotagealarme", "Counted since the last start",
     "Seit dem letzten Start gezählt"),
]

DEVICES = [
    ("IPG", "KVZ-IPG200", "Standard gateway", (2, "Gateway", ("Gateway", "Gateway"),
                                               ("Behaviour of the IP gateway", "Verhalten des IP-Gateways")), [
        ("MaxStations", "Stations behind the gateway", "Stationen hinter dem Gateway",
         "How many stations the gateway serves", "Wie viele Stationen das Gateway bedient", "16", (), ("1", "32")),
        ("VideoForwarding", "Forward video", "Video weiterleiten",
         "Pass door camera video to the monitors", "Türkamerabild an die Monitore weitergeben"),
        ("SIPPort", "SIP port", "SIP-Port", "UDP port for SIP calls", "UDP-Port für SIP-Rufe", "5060", (),
         ("1024", "65535")),
        ("ClockCorrection", "Clock correction (s per day)", "Uhrkorrektur (s pro Tag)",
         "Corrects a fast or slow clock", "Gleicht eine vor- oder nachgehende Uhr aus"),
        ("StreamPriority", "Video stream priority", "Priorität des Videostroms",
         "Relative priority of video traffic", "Relative Priorität des Videoverkehrs", None, (), ("-8", "8")),
        ("FanStartTemperature", "Fan start temperature (°C)", "Lüfter-Starttemperatur (°C)",
         "Temperature at which the fan starts", "Temperatur, ab der der Lüfter läuft", "45.00"),
        ("PacketsDropped", "Packets dropped", "Verworfene Pakete",
         "Counted since the last start", "Seit dem letzten Start gezählt"),
        ("LinkQualityThreshold", "Link quality warning level", "Warnschwelle Verbindungsqualität",
         "Warn below this quality (0 to 1)", "Warnen unter dieser Qualität (0 bis 1)", "0.75"),
        ("Reconnects", "Reconnections", "Wiederverbindungen",
         "Network link losses since the last start", "Verbindungsabbrüche seit dem letzten Start"),
        ("VideoQuality", "Video quality", "Videoqualität", "Resolution passed to the monitors",
         "An die Monitore weitergegebene Auflösung", "1",
         [("0", "Low", "Niedrig"), ("1", "Standard", "Standard"), ("2", "High", "Hoch")]),
    ]),
    ("GL", "KVZ-GL300", "Standard guard unit", (2, "GuardStation", ("Guard station", "Wachstation"),
                                                ("Calls and alarms at the guard desk",
                                                 "Rufe und Alarme am Wachplatz")), [
        ("AlarmVolume", "Alarm volume", "Alarmlautstärke", "1 quiet to 10 loud", "1 leise bis 10 laut", "8", (),
         ("1", "10")),
        ("AutoAnswer", "Answer calls automatically", "Rufe automatisch annehmen",
         "Open the speech channel without lifting the handset", "Sprechkanal ohne Abheben öffnen", "0"),
        ("AlarmRepeat", "Alarm repeat interval (s)", "Alarmwiederholung (s)",
         "Seconds between alarm reminders", "Sekunden zwischen Alarmerinnerungen", "120"),
        ("HandsetGain", "Handset gain", "Hörerverstärkung", "Relative level of the handset",
         "Relativer Pegel des Hörers"),
        ("DisplayBrightness", "Display brightness", "Displayhelligkeit", "Relative brightness",
         "Relative Helligkeit"),
        ("BatteryWarning", "Battery warning voltage (V)", "Batteriewarnspannung (V)",
         "Warn when the backup battery falls below", "Warnen, wenn die Pufferbatterie darunter fällt", "11.50"),
        ("AlarmsLogged", "Alarms logged", "Protokollierte Alarme", "Counted since the last start",
         "Seit dem letzten Start gezählt"),
        ("SpeakerGain", "Speaker gain", "Lautsprecherverstärkung", "Factor 0.5 to 2.0", "Faktor 0,5 bis 2,0"),
        ("CallsForwarded", "Calls forwarded", "Weitergeleitete Rufe", "Counted since the last start",
         "Seit dem letzten Start gezählt"),
        ("ForwardMode", "Call forwarding", "Rufweiterleitung", "When calls go to the next guard unit",
         "Wann Rufe an die nächste Wachstation gehen", "0",
         [("0", "Off", "Aus"), ("1", "When busy", "Bei besetzt"), ("2", "Always", "Immer")]),
    ]),
    ("CS", "KVZ-CS110", "Standard lobby panel", (2, "CallPanel", ("Call panel", "Rufpanel"),
                                                 ("Calling from the building entrance",
                                                  "Rufen vom Gebäudeeingang")), [
        ("DisplayTimeout", "Display timeout (s)", "Display-Abschaltzeit (s)",
         "Display goes dark after this idle time", "Display wird nach dieser Ruhezeit dunkel", "20", (),
         ("5", "120")),
        ("ShowNameList", "Show name list", "Namensliste anzeigen", "Residents can be chosen by name",
         "Bewohner können nach Namen gewählt werden"),
        ("CallTimeout", "Call timeout (s)", "Rufdauer (s)", "Ringing stops after this time",
         "Klingeln endet nach dieser Zeit", "45", (), ("10", "300")),
        CAMERA,
        ("KeypadBacklight", "Keypad backlight", "Tastaturbeleuchtung", "Relative brightness of the keys",
         "Relative Helligkeit der Tasten"),
        HEATER,
        *OUTDOOR_COUNTERS,
        ("DialMode", "Dial mode", "Wahlart", "How a resident is called", "Wie ein Bewohner gerufen wird", "2",
         [("0", "Room number", "Wohnungsnummer"), ("1", "Name list", "Namensliste"), ("2", "Both", "Beides")]),
    ]),
    ("DS", "KVZ-DS120", "Standard door station", (2, "Door", ("Door and call", "Tür und Ruf"),
                                                  ("Door opener and calling", "Türöffner und Ruf")), [
        ("UnlockTime", "Door unlock time (s)", "Türöffnungszeit (s)", "How long the door opener is powered",
         "Wie lange der Türöffner bestromt wird"),
        ("DoorContact", "Door contact monitoring", "Türkontaktüberwachung",
         "Report a door that stays open", "Eine offen stehende Tür melden"),
        ("DoorOpenAlarm", "Door open alarm after (s)", "Tür-offen-Alarm nach (s)",
         "Seconds before an open door raises an alarm", "Sekunden, bis eine offene Tür Alarm auslöst"),
        CAMERA,
        ("ButtonBacklight", "Button backlight", "Tastenbeleuchtung", "Relative brightness of the buttons",
         "Relative Helligkeit der Tasten"),
        HEATER,
        *OUTDOOR_COUNTERS,
        ("RingMode", "Ring mode", "Rufart", "How often the monitor rings", "Wie oft der Monitor klingelt", "0",
         [("0", "Once", "Einmal"), ("1", "Repeated", "Wiederholt"), ("2", "Until answered", "Bis zur Annahme")]),
    ]),
    ("IM", "KVZ-IM700", "Standard indoor monitor", (2, "Ringing", ("Ringing and display", "Klingeln und Anzeige"),
                                                    ("How the monitor rings and shows",
                                                     "Wie der Monitor klingelt und anzeigt")), [
        ("RingVolume", "Ring volume", "Klingellautstärke", "1 quiet to 10 loud", "1 leise bis 10 laut", "6", (),
         ("1", "10")),
        ("DoNotDisturb", "Do not disturb", "Nicht stören", "Calls are shown but do not ring",
         "Rufe werden angezeigt, klingeln aber nicht", "0"),
        ("RingDuration", "Ring duration (s)", "Klingeldauer (s)", "Ringing stops after this time",
         "Klingeln endet nach dieser Zeit", "30", (), ("5", "120")),
        ("DisplayContrast", "Display contrast", "Displaykontrast", "Relative contrast", "Relativer Kontrast"),
        ("ScreenBrightness", "Screen brightness", "Bildschirmhelligkeit", "Relative brightness",
         "Relative Helligkeit"),
        ("TemperatureOffset", "Room sensor offset (°C)", "Raumfühler-Korrektur (°C)",
         "Added to the measured room temperature", "Wird zur gemessenen Raumtemperatur addiert", "0.00"),
        ("MissedCalls", "Missed calls", "Verpasste Rufe", "Counted since the last start",
         "Seit dem letzten Start gezählt"),
        ("AlarmSensorLevel", "Alarm input level (V)", "Pegel Alarmeingang (V)",
         "Voltage at which the alarm input trips", "Spannung, bei der der Alarmeingang auslöst", "2.50"),
        ("AlarmCounter", "Alarms raised", "Ausgelöste Alarme", "Counted since the last start",
         "Seit dem letzten Start gezählt"),
        ("RingTone", "Ring tone", "Klingelton", "Melody for door calls", "Melodie für Türrufe", "1",
         [("0", "Classic", "Klassisch"), ("1", "Chime", "Gong"), ("2", "Melody", "Melodie"),
          ("3", "Bell", "Glocke")]),
    ]),
]


def key(*parts):
    return hashlib.md5("/".join(map(str, parts)).encode()).hexdigest().upper()


def add_label(parent, name, texts):
    node = ET.SubElement(parent, name)
    for language, text in zip(("ENU", "DEU"), texts):
        ET.SubElement(node, "Items", {"Language": language, "Text": text})


def add_group(parent, tag, device, group):
    number, name, label, desc = group
    node = ET.SubElement(parent, tag, {"ID": str(number), "PKey": key(device, tag, number), "Name": name,
                                       "Permission": "0"})
    add_label(node, "PCLabel", label)
    add_label(node, "PCDesc", desc)


def add_item(parent, tag, device, entry):
    node = ET.SubElement(parent, tag, {
        "ID": str(entry["id"]), "PKey": key(device, tag, entry["id"]), "Name": entry["name"],
        "Value": entry["value"], "IsReadOnly": "true" if entry["readonly"] else "false",
        "Desc": entry["desc"][0], "DataType": str(entry["dtype"]), "Permission": str(entry["permission"]),
        "ViewType": str(EDITOR["Label" if entry["readonly"] else entry["editor"]]),
        "DefaultValue": entry["default"], "MinValue": entry["lo"], "MaxValue": entry["hi"], "IsDiscard": "0",
        "Group": str(entry["group"])})
    add_label(node, "PCLabel", entry["label"])
    add_label(node, "PCDesc", entry["desc"])
    values = ET.SubElement(node, "ValueList")
    for value, en, de in entry["choices"]:
        choice = ET.SubElement(values, "Items", {"Value": value})
        add_label(choice, "PCLabel", (en, de))
        add_label(choice, "PCDesc", (en, de))


def add_rows(parent, device, entries):
    for entry in entries:
        ET.SubElement(parent, "ViewItem", {"ID": str(entry["id"]), "PKey": key(device, "row", entry["id"]),
                                           "ViewObjID": str(entry["id"])})


def write(name, root):
    ET.indent(root, "  ")
    tree = ET.ElementTree(root)
    tree.write(LIB / name, encoding="UTF-8", xml_declaration=True)
    with open(LIB / name, "ab") as out:
        out.write(b"\n")


def catalogue(name, tag, rows, attributes):
    root = ET.Element("Root")
    for row in rows:
        ET.SubElement(root, tag, {a: str(v) for a, v in zip(attributes, row)})
    write(name, root)


def view(device_class, device_type, view_name, group, names):
    props = properties(device_type)
    params = system_parameters() + tuning(group[0], names)
    root = ET.Element("Root", {"FileType": "DeviceView", "ViewName": view_name,
                               "Brief": f"Sample view of the {device_type} shipped with the program"})
    add_rows(ET.SubElement(root, "PropertyViews"), device_type, props)
    add_rows(ET.SubElement(root, "ParameterViews"), device_type, params)
    define = ET.SubElement(root, "Define")
    ET.SubElement(define, "DefineInfo", {
        "CreateTime": CREATED, "ModifyTime": CREATED, "DeviceName": device_type, "BaseAddr": "00000000",
        "BVer": "1", "MVer": "0", "SVer": "0", "Locked": "false", "IsLastVersion": "true",
        "DeviceClass": device_class})
    for tag, child, groups in (("PropertyGroups", "PropertyGroup", PROPERTY_GROUPS),
                               ("ParameterGroups", "ParameterGroup", [SYSTEM_GROUP, group])):
        node = ET.SubElement(define, tag)
        for g in groups:
            add_group(node, child, device_type, g)
    for tag, child, entries in (("Properties", "Property", props), ("Parameters", "Parameter", params)):
        node = ET.SubElement(define, tag)
        for entry in entries:
            add_item(node, child, device_type, entry)
    file_name = f"{device_type}.dvf"
    write(file_name, root)
    return {"ID": key("view", device_type), "ViewName": view_name, "FileName": file_name,
            "DeviceType": device_type, "DeviceClass": device_class, "Version": "01.00.00"}


def main():
    LIB.mkdir(exist_ok=True)
    catalogue("DataType.xml", "DPType", DATA_TYPES, ("ID", "Name", "KNXType", "Type", "Length", "FixLen"))
    catalogue("Permission.xml", "Permission", PERMISSIONS, ("ID", "Name", "Value"))
    catalogue("PCViewType.xml", "PCViewType", VIEW_TYPES, ("ID", "Name", "Desc"))
    index = ET.Element("Root", {"Version": "V2017_1.0"})
    for device in DEVICES:
        ET.SubElement(index, "View", view(*device))
    write("DevList.xml", index)


if __name__ == "__main__":
    main()
