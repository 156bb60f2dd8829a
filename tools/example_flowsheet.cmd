Draw Symbol Name vessel Label FEED_TANK Mode 0 Transform Scale 1.75 : X 123 Y 355 
Draw Symbol Name vessel Label PRODUCT_TANK Mode 0 Transform Scale 1.75 : X 648 Y 355 
Draw Symbol Name pump Label P-101 Mode 0 Transform Scale 1.75 : X 298 Y 180 
Draw Netline Square 0 Labels Feed : X 123 Y 311.25 X 123 Y 180 X 280.5 Y 180 
Draw Netline Square 0 Labels Discharge : X 315.5 Y 180 X 473 Y 180 X 473 Y 355 X 630.5 Y 355 
Draw Component Name valve Label V1 Mode 0 Transform Scale 1.75 Textrotateoff : X 473 Y 285 X 473 Y 285 
Draw Netline Square 0 Labels Recycle : X 648 Y 398.75 X 648 Y 495 X 53 Y 495 X 53 Y 355 X 105.5 Y 355 
Draw Component Name valve Label V2 Mode 0 Transform Scale 1.75 Textrotateoff : X 350.5 Y 495 X 350.5 Y 495 
Draw Netline Square 0 Labels Product : X 648 Y 311.25 X 648 Y 180 X 788 Y 180 
Draw Text String EXAMPLE_FLOWSHEET Step 0 Text Height 18 : X 60 Y 540 
