import QtQuick

Rectangle {
    width: 860
    height: 580
    color: "#F8FAFC"
}
