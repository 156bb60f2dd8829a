Draw Line Rectangle : X 0 Y 0 X 380 Y 250 
Draw Line Rectangle : X 40 Y 120 X 100 Y 200 
Draw Line Horizontal : X 100 Y 140 X 150 Y 150 
Draw Line : X 150 Y 140 X 165 Y 155 X 180 Y 140 X 165 Y 125 X 150 Y 140 
Draw Line Horizontal : X 180 Y 140 X 240 Y 160 
Draw Line Vertical : X 240 Y 140 X 260 Y 190 
Draw Line Horizontal : X 240 Y 190 X 300 Y 200 
Draw Line Rectangle : X 300 Y 160 X 340 Y 220 
Draw Line : X 60 Y 40 X 60 Y 80 X 90 Y 80 X 90 Y 40 X 60 Y 40 : X 80 Y 50 X 95 Y 35 
Draw Line : X 105 Y 80 X 105 Y 40 X 135 Y 40 X 135 Y 80 
Draw Line : X 150 Y 40 X 165 Y 80 X 180 Y 40 : X 157 Y 58 X 173 Y 58 
Draw Line : X 195 Y 40 X 195 Y 80 X 225 Y 80 X 225 Y 60 X 195 Y 60 : X 205 Y 60 X 225 Y 40 
Draw Line : X 240 Y 40 X 240 Y 80 X 270 Y 40 X 270 Y 80 
