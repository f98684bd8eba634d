# shellcheck shell=bash disable=SC2034  # the positions are read through name references
# Where the main window's controls are, for the scripts that click them (with xsession.sh):
# each card's top-left in the main window's client area, and the centres of its controls
# inside the card (read through click_on's name references). Source it.
card1=(80 5)
card2=(375 5)
register_list=(174 318)
data_entry=(134 342)
send_button=(137 398)
demo_list=(167 202)
start_button=(141 260)
stop_button=(223 260)

# click_on CARD CONTROL: clicks the centre of a card's control.
click_on() {
  local -n card=$1 control=$2
  vt_click $((card[0] + control[0])) $((card[1] + control[1]))
}

# start_first_demo CARD: chooses the first demonstration in the card's list and starts it.
start_first_demo() {
  click_on "$1" demo_list
  sleep 0.2
  xdotool key Home Return
  click_on "$1" start_button
}
